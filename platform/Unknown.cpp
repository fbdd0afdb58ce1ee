/*
 * Implements COM reference counting and keeps a module-wide count of live objects, raised by the
 * constructor and lowered by the destructor. An object given no outer unknown is its own owner, so
 * calls on its owner reach the NonDelegating methods here.
 */
#include "Unknown.h"

namespace {
volatile LONG g_cActiveObjects = 0;
}

CUnknown::CUnknown(LPCWSTR, LPUNKNOWN outer)
    : m_pOwner(outer ? outer : reinterpret_cast<LPUNKNOWN>(static_cast<INonDelegatingUnknown*>(this)))
{
    InterlockedIncrement(&g_cActiveObjects);
}

CUnknown::~CUnknown()
{
    InterlockedDecrement(&g_cActiveObjects);
}

LONG CUnknown::ActiveObjects()
{
    // Swapping 0 for 0 changes nothing, which makes this an atomic read.
    return InterlockedCompareExchange(&g_cActiveObjects, 0, 0);
}

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown)
        return GetInterface(reinterpret_cast<LPUNKNOWN>(static_cast<INonDelegatingUnknown*>(this)), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease()
{
    LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0) {
        // Keep the count above zero while the destructor runs, so that an AddRef and
        // Release pair made during tear-down cannot delete the object twice.
        m_cRef = 1;
        delete this;
        return 0;
    }
    // Zero would tell the caller the object is gone, so a negative count is reported as 1.
    return static_cast<ULONG>(left > 0 ? left : 1);
}

HRESULT GetInterface(LPUNKNOWN unk, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = unk;
    // Counts on the pointer handed out: for an inner unknown that is m_cRef, not the outer
    // object's count.
    unk->AddRef();
    return S_OK;
}
