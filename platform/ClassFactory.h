#pragma once
#include "Unknown.h"
#include "Registration.h"

typedef CUnknown* (*LPFNNewCOMObject)(LPUNKNOWN outer, HRESULT* phr);
typedef void (*LPFNInitRoutine)(BOOL loading, const CLSID* clsid);

// One class the module serves.
struct CFactoryTemplate {
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;
};

// The module's class table, defined by the module.
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// The module's instance handle, recorded at process attach.
extern HINSTANCE g_hInst;

// The class factory handed out by DllGetClassObject for one class table entry.
class CClassFactory : public IClassFactory {
public:
    explicit CClassFactory(const CFactoryTemplate* entry);
    virtual ~CClassFactory();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(LPUNKNOWN outer, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL lock) override;

    static bool IsLocked();
    static LONG LiveFactories();

private:
    volatile LONG m_cRef = 1;
    const CFactoryTemplate* m_pTemplate;
};

BOOL WINAPI DllEntryPoint(HINSTANCE instance, ULONG reason, LPVOID reserved);
STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
STDAPI DllCanUnloadNow();
