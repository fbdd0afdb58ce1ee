#pragma once
#include "DShow.h"
#include <unknwn.h>

// The inner IUnknown of an aggregatable object. Its layout matches IUnknown, so an
// object that is not aggregated can hand itself out as its own owner.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

// Base of every COM object of the kit: reference count, owner for aggregation,
// and the module's count of live objects.
class CUnknown : public INonDelegatingUnknown {
public:
    CUnknown(LPCWSTR name, LPUNKNOWN outer);
    virtual ~CUnknown();
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    LPUNKNOWN GetOwner() const { return m_pOwner; }
    static LONG ActiveObjects();

protected:
    volatile LONG m_cRef = 0;

private:
    LPUNKNOWN m_pOwner;
};

// Hands out an interface pointer with a reference added.
HRESULT GetInterface(LPUNKNOWN unk, void** ppv);

// The IUnknown half of every interface an object implements goes to its owner.
#define DECLARE_IUNKNOWN                                                                   \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override                          \
    {                                                                                      \
        return GetOwner()->QueryInterface(riid, ppv);                                      \
    }                                                                                      \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }                \
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }
