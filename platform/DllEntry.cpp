#include "ClassFactory.h"

HINSTANCE g_hInst = nullptr;

BOOL WINAPI DllEntryPoint(HINSTANCE instance, ULONG reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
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
