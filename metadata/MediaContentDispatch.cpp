/*
 * Each call goes to m_Dispatch with IID_IAMMediaContent, and Invoke runs the member through the
 * description it gets back, so a call by name ends in this object's ordinary getters.
 */
#include "filter/SwitcherFilter.h"

// The IDispatch half of IAMMediaContent: the DirectShow type library describes
// the interface, and calls by name run through that description.
STDMETHODIMP CSwitcherFilter::GetTypeInfoCount(UINT* count)
{
    return m_Dispatch.GetTypeInfoCount(count);
}

STDMETHODIMP CSwitcherFilter::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info)
{
    return m_Dispatch.GetTypeInfo(IID_IAMMediaContent, index, lcid, info);
}

STDMETHODIMP CSwitcherFilter::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    return m_Dispatch.GetIDsOfNames(IID_IAMMediaContent, names, count, lcid, ids);
}

STDMETHODIMP CSwitcherFilter::Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError)
{
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    HRESULT hr = GetTypeInfo(0, lcid, &info);
    if (FAILED(hr))
        return hr;
    // The description calls through the vtable of IAMMediaContent, so the pointer must be that
    // base; another base's pointer would reach the wrong methods.
    hr = info->Invoke(static_cast<IAMMediaContent*>(this), member, flags, params, result, exception, argError);
    info->Release();
    return hr;
}
