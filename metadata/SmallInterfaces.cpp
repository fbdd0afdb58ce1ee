/*
 * Names the filter's one property page and answers a call that does nothing.
 */
#include "filter/SwitcherFilter.h"
#include "ui/SwitcherPropertyPage.h"

STDMETHODIMP CSwitcherFilter::GetPages(CAUUID* pages)
{
    if (!pages)
        return E_POINTER;
    // The caller frees this array with CoTaskMemFree, so new would not do here.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->cElems = 1;
    pages->pElems[0] = CLSID_SwitcherPropertyPage;
    return S_OK;
}

STDMETHODIMP CSwitcherFilter::Ignore(DWORD, DWORD, DWORD, DWORD, DWORD)
{
    return S_OK;
}
