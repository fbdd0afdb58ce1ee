#include "filter/SwitcherFilter.h"

STDMETHODIMP CSwitcherFilter::Count(DWORD* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return E_NOTIMPL;
}

STDMETHODIMP CSwitcherFilter::Info(LONG, AM_MEDIA_TYPE**, DWORD*, LCID*, DWORD*, WCHAR**, IUnknown**, IUnknown**)
{
    return E_NOTIMPL;
}

STDMETHODIMP CSwitcherFilter::Enable(LONG, DWORD)
{
    return E_NOTIMPL;
}
