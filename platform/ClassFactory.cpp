/*
 * Creates the module's objects from class table entries and counts what should keep the module
 * loaded. A factory calls its entry's m_lpfnNew and then queries the new object for the wanted
 * interface. Two counters shared by all factories, changed only with interlocked calls, track
 * server locks and live factories.
 */
#include "ClassFactory.h"
#include <new>

namespace {
volatile LONG g_cServerLocks = 0;
volatile LONG g_cFactories = 0;
}

CClassFactory::CClassFactory(const CFactoryTemplate* entry) : m_pTemplate(entry)
{
    InterlockedIncrement(&g_cFactories);
}

CClassFactory::~CClassFactory()
{
    InterlockedDecrement(&g_cFactories);
}

bool CClassFactory::IsLocked()
{
    // Exchanging 0 for 0 changes nothing and serves as an atomic read.
    return InterlockedCompareExchange(&g_cServerLocks, 0, 0) > 0;
}

LONG CClassFactory::LiveFactories()
{
    return InterlockedCompareExchange(&g_cFactories, 0, 0);
}

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IClassFactory || riid == IID_IUnknown) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CClassFactory::Release()
{
    LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0)
        delete this;
    // Returned from the local copy, as the object may be gone by now.
    return static_cast<ULONG>(left);
}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN outer, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // An aggregated object can only hand its inner IUnknown to its owner.
    if (outer && riid != IID_IUnknown)
        return E_NOINTERFACE;
    HRESULT hr = S_OK;
    // The creator may return an object and still report a failure through hr, so both are checked.
    CUnknown* object = m_pTemplate->m_lpfnNew(outer, &hr);
    if (!object)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // No reference has been taken yet, so the object is deleted directly.
        delete object;
        return hr;
    }
    // The object starts at zero references: take one while asking, then drop it.
    object->NonDelegatingAddRef();
    // On success the caller's reference keeps the object alive past the release below; on failure
    // that release is the last one.
    hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL lock)
{
    if (lock)
        InterlockedIncrement(&g_cServerLocks);
    else
        InterlockedDecrement(&g_cServerLocks);
    return S_OK;
}
