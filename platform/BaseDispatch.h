#pragma once
#include "CritSec.h"
#include <oaidl.h>

// The IDispatch half of a DirectShow automation interface: the interface's
// type description comes from the DirectShow type library, looked up at the
// first need and kept until the object dies.
class CBaseDispatch {
public:
    CBaseDispatch() = default;
    ~CBaseDispatch();
    CBaseDispatch(const CBaseDispatch&) = delete;
    CBaseDispatch& operator=(const CBaseDispatch&) = delete;

    // One type description.
    HRESULT GetTypeInfoCount(UINT* count);
    // The description of riid, with a reference added. Only index 0 exists.
    HRESULT GetTypeInfo(REFIID riid, UINT index, LCID lcid, ITypeInfo** info);
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);

private:
    static HRESULT LoadTypeInfo(REFIID riid, LCID lcid, ITypeInfo** info);

    CCritSec m_lock;  // the object's own: callers may come on any thread
    ITypeInfo* m_pTypeInfo = nullptr;
    IID m_iid = IID_NULL;  // what m_pTypeInfo describes
};
