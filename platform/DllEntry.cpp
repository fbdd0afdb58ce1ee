/*
 * Ties the module to the loader and to COM: loading and unloading run the optional init routine of
 * each entry in g_Templates, and a class request searches the same table for the CLSID and answers
 * with a factory built on the matching entry. Unloading is allowed once no object, factory or lock
 * is counted.
 */
#include "ClassFactory.h"

// The module's entry points live in one object file, so that linking the kit
// as a library always brings every export along with DllMain's DllEntryPoint.

HINSTANCE g_hInst = nullptr;

BOOL WINAPI DllEntryPoint(HINSTANCE instance, ULONG reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // The switch has no thread cases, so the loader need not send those notices.
        DisableThreadLibraryCalls(instance);
        g_hInst = instance;
        for (int i = 0; i < g_cTemplates; i++) {
            if (g_Templates[i].m_lpfnInit)
                g_Templates[i].m_lpfnInit(TRUE, g_Templates[i].m_ClsID);
        }
        break;
    case DLL_PROCESS_DETACH:
        for (int i = 0; i < g_cTemplates; i++) {
            if (g_Templates[i].m_lpfnInit)
                g_Templates[i].m_lpfnInit(FALSE, g_Templates[i].m_ClsID);
        }
        break;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Tested before the table is searched: an unsupported interface gives E_NOINTERFACE even for
    // an unknown CLSID.
    if (riid != IID_IClassFactory && riid != IID_IUnknown)
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; i++) {
        if (*g_Templates[i].m_ClsID == clsid) {
            CClassFactory* factory = new (std::nothrow) CClassFactory(&g_Templates[i]);
            if (!factory)
                return E_OUTOFMEMORY;
            *ppv = static_cast<IClassFactory*>(factory);
            return S_OK;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow()
{
    bool busy = CUnknown::ActiveObjects() > 0 || CClassFactory::IsLocked() || CClassFactory::LiveFactories() > 0;
    return busy ? S_FALSE : S_OK;
}
