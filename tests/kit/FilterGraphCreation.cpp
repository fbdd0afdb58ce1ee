#include "tests/kit/FilterGraphCreation.h"
#include "tests/kit/HResult.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/Win32Error.h"
#include <cstdio>

namespace qxtest {

namespace {

const wchar_t kServerKey[] = L"CLSID\\{e436ebb3-524f-11ce-9f53-0020af0ba770}\\InprocServer32";

bool IsRegistryFailure(HRESULT hr)
{
    return hr >= REGDB_E_FIRST && hr <= REGDB_E_LAST;
}

}  // namespace

std::string RegistryOfFilterGraph()
{
    std::string text = "RegOpenKeyExW(HKCR\\" + Utf8(kServerKey) + "): ";
    HKEY key = nullptr;
    LONG error = RegOpenKeyExW(HKEY_CLASSES_ROOT, kServerKey, 0, KEY_READ, &key);
    text += Win32ErrorText(static_cast<DWORD>(error));
    if (error != ERROR_SUCCESS)
        return text;
    WCHAR server[MAX_PATH] = {};
    DWORD bytes = sizeof server - sizeof server[0];
    error = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(server), &bytes);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS)
        return text + ", its value: " + Win32ErrorText(static_cast<DWORD>(error));
    return text + ", server " + Utf8(server);
}

HRESULT CreateFilterGraph(IGraphBuilder** graph)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(graph));
    if (IsRegistryFailure(hr)) {
        // COM reads the class through a key of HKEY_CLASSES_ROOT that it keeps
        // open: with the class in the registry, a handle of this process that
        // was closed by mistake is the likely cause.
        std::printf("[ registry ] CoCreateInstance(CLSID_FilterGraph): %s; %s\n", HrText(hr).c_str(),
                    RegistryOfFilterGraph().c_str());
        std::fflush(stdout);
    }
    return hr;
}

}  // namespace qxtest
