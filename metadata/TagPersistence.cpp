#include "filter/SwitcherFilter.h"

// The filter's tags as properties of a media property bag. The filter does
// not hand this interface out (its own tag loading skips every switcher), so
// only code holding the object itself reaches it.

STDMETHODIMP CSwitcherFilter::InitNew()
{
    return S_OK;
}

STDMETHODIMP CSwitcherFilter::Load(IMediaPropertyBag*, IErrorLog*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CSwitcherFilter::Save(IMediaPropertyBag* bag, BOOL, BOOL)
{
    if (!bag)
        return E_POINTER;
    ASSERT_MAY_TAKE_SWITCH_LOCK(this);
    CAutoLock lock(&m_csControl);
    if (!m_Catalogue.InfoTagAt(0))
        return E_NOTIMPL;
    // One record at a time: the tag lock is not held while the bag is called.
    for (int i = 0; CInfoTag* tag = m_Catalogue.InfoTagAt(i); i++) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = tag->bstrValue;
        // A bag that refuses one property still gets the others.
        bag->Write(tag->bstrName, &value);
    }
    return S_OK;
}
