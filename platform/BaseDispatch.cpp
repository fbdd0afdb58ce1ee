/*
 * Finds an interface's type description and keeps the first one in m_pTypeInfo, so that later
 * requests for the same interface skip the library. GetIDsOfNames goes through GetTypeInfo, which
 * falls back on LoadTypeInfo when the kept description does not match.
 */
#include "BaseDispatch.h"
#include <control.h>

CBaseDispatch::~CBaseDispatch()
{
    if (m_pTypeInfo)
        m_pTypeInfo->Release();
}

HRESULT CBaseDispatch::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CBaseDispatch::LoadTypeInfo(REFIID riid, LCID lcid, ITypeInfo** info)
{
    ITypeLib* library = nullptr;
    HRESULT hr = LoadRegTypeLib(LIBID_QuartzTypeLib, 1, 0, lcid, &library);
    if (FAILED(hr)) {
        // Not registered: the library may still lie on the search path.
        hr = LoadTypeLib(L"control.tlb", &library);
        if (FAILED(hr))
            return hr;
    }
    // The description keeps its library loaded by itself, so the library reference can go at once.
    hr = library->GetTypeInfoOfGuid(riid, info);
    library->Release();
    return hr;
}

HRESULT CBaseDispatch::GetTypeInfo(REFIID riid, UINT index, LCID lcid, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return TYPE_E_ELEMENTNOTFOUND;

    // Held across the load too, so two threads cannot both find the member null and both store a
    // description.
    CAutoLock lock(&m_lock);
    if (m_pTypeInfo && m_iid == riid) {
        m_pTypeInfo->AddRef();
        *info = m_pTypeInfo;
        return S_OK;
    }
    ITypeInfo* loaded = nullptr;
    HRESULT hr = LoadTypeInfo(riid, lcid, &loaded);
    if (FAILED(hr))
        return hr;
    // The first description found is the one kept; another interface's is
    // handed out without being kept.
    if (!m_pTypeInfo) {
        // Two references now exist: the loaded one passes to the caller, this one belongs to
        // m_pTypeInfo until the destructor.
        loaded->AddRef();
        m_pTypeInfo = loaded;
        m_iid = riid;
    }
    *info = loaded;
    return S_OK;
}

HRESULT CBaseDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !ids)
        return E_POINTER;
    ITypeInfo* info = nullptr;
    HRESULT hr = GetTypeInfo(riid, 0, lcid, &info);
    if (FAILED(hr))
        return hr;
    hr = info->GetIDsOfNames(names, count, ids);
    info->Release();
    return hr;
}
