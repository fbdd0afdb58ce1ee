/*
 * Adds or removes the registry entries that let COM create the classes in g_Templates and let the
 * DirectShow filter mapper find those that are filters. Registering writes the class keys first
 * and then the mapper entries; removal runs the other way round and deletes the keys last. Loops
 * over the table stop at the first failure, and entries already handled stay as they are.
 */
#include "Registration.h"
#include "ClassFactory.h"
#include <new>
#include <vector>

namespace {

HRESULT FromWin32(LONG error)
{
    // ERROR_ACCESS_DENIED, which is 5, becomes 0x80070005, so callers can test with FAILED and
    // SUCCEEDED.
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

void ClsidKeyPath(const CLSID& clsid, WCHAR* path, size_t chars)
{
    // A GUID in this form takes 38 characters and a terminator, 39 in all.
    WCHAR text[40];
    StringFromGUID2(clsid, text, 40);  // braces and upper-case digits, as the registry expects
    // The size limits this copy only; lstrcatW checks nothing. The result needs 6 + 38 + 1 = 45
    // characters, so callers pass room for 64.
    lstrcpynW(path, L"CLSID\\", static_cast<int>(chars));
    lstrcatW(path, text);
}

HRESULT SetStringValue(HKEY key, const WCHAR* name, const WCHAR* value)
{
    // REG_SZ data is counted in bytes with its terminator: "Both" gives (4 + 1) * 2 = 10.
    DWORD bytes = static_cast<DWORD>((lstrlenW(value) + 1) * sizeof(WCHAR));
    return FromWin32(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes));
}

HRESULT WriteClassKeys(const CFactoryTemplate& entry, const WCHAR* modulePath)
{
    WCHAR path[64];
    ClsidKeyPath(*entry.m_ClsID, path, 64);
    HKEY clsidKey = nullptr;
    HRESULT hr = FromWin32(RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_WRITE, nullptr, &clsidKey,
                                           nullptr));
    if (FAILED(hr))
        return hr;
    // A null value name sets the key's default value, here the class's display name.
    hr = SetStringValue(clsidKey, nullptr, entry.m_Name);
    HKEY serverKey = nullptr;
    if (SUCCEEDED(hr))
        hr = FromWin32(RegCreateKeyExW(clsidKey, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &serverKey,
                                       nullptr));
    // serverKey is open only if everything before succeeded, so it is used and closed inside this
    // branch.
    if (SUCCEEDED(hr)) {
        hr = SetStringValue(serverKey, nullptr, modulePath);
        if (SUCCEEDED(hr))
            hr = SetStringValue(serverKey, L"ThreadingModel", L"Both");
        RegCloseKey(serverKey);
    }
    RegCloseKey(clsidKey);
    return hr;
}

// Deletes a key with everything below it; a key that is not there is no error.
HRESULT DeleteKeyTree(HKEY parent, const WCHAR* name)
{
    HKEY key = nullptr;
    LONG error = RegOpenKeyExW(parent, name, 0, KEY_READ | KEY_WRITE, &key);
    if (error == ERROR_FILE_NOT_FOUND)
        return S_OK;
    if (error != ERROR_SUCCESS)
        return FromWin32(error);
    WCHAR child[256];
    for (;;) {
        // The call overwrites this with the length of the name it found, so it must be set again
        // on each pass.
        DWORD chars = 256;
        // The index stays 0 because each pass deletes the child it found and the rest move up;
        // counting upwards would skip every second one.
        if (RegEnumKeyExW(key, 0, child, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HRESULT hr = DeleteKeyTree(key, child);
        if (FAILED(hr)) {
            RegCloseKey(key);
            return hr;
        }
    }
    RegCloseKey(key);
    // RegDeleteKeyW refuses a key that still has subkeys, which is why the children go first.
    error = RegDeleteKeyW(parent, name);
    return error == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(error);
}

HRESULT NotFoundIsSuccess(HRESULT hr)
{
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
}

HRESULT RegisterWithMapper2(IFilterMapper2* mapper, const AMOVIESETUP_FILTER& setup)
{
    // Clears an earlier entry so that registering again starts afresh. The result is ignored,
    // since a first registration has nothing to remove.
    mapper->UnregisterFilter(nullptr, nullptr, *setup.clsID);
    REGFILTER2 reg = {};
    // Version 1 selects the cPins and rgPins members of the structure's union.
    reg.dwVersion = 1;
    reg.dwMerit = setup.dwMerit;
    reg.cPins = setup.nPins;
    reg.rgPins = setup.lpPin;
    return NotFoundIsSuccess(mapper->RegisterFilter(*setup.clsID, setup.strName, nullptr, nullptr, nullptr, &reg));
}

// The older mapper takes the filter, then each pin and its types.
HRESULT RegisterWithMapper1(IFilterMapper* mapper, const AMOVIESETUP_FILTER& setup)
{
    mapper->UnregisterFilter(*setup.clsID);
    HRESULT hr = mapper->RegisterFilter(*setup.clsID, setup.strName, setup.dwMerit);
    for (UINT p = 0; SUCCEEDED(hr) && p < setup.nPins; p++) {
        const AMOVIESETUP_PIN& pin = setup.lpPin[p];
        // The mapper takes this CLSID by value, so a null pointer in the setup data is passed as
        // CLSID_NULL.
        hr = mapper->RegisterPin(*setup.clsID, pin.strName, pin.bRendered, pin.bOutput, pin.bZero, pin.bMany,
                                 pin.clsConnectsToFilter ? *pin.clsConnectsToFilter : CLSID_NULL,
                                 pin.strConnectsToPin);
        // Types are attached by filter and pin name, so their pin must already be registered.
        for (UINT t = 0; SUCCEEDED(hr) && t < pin.nMediaTypes; t++)
            hr = mapper->RegisterPinType(*setup.clsID, pin.strName, *pin.lpMediaType[t].clsMajorType,
                                         *pin.lpMediaType[t].clsMinorType);
    }
    return NotFoundIsSuccess(hr);
}

HRESULT ForEachFilterEntry(BOOL bRegister)
{
    IFilterMapper2* mapper2 = nullptr;
    IFilterMapper* mapper1 = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper2));
    // The older mapper is asked for only when the newer is unavailable, so past the next check
    // exactly one of the two pointers is set.
    if (FAILED(hr))
        hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                              reinterpret_cast<void**>(&mapper1));
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); i++) {
        // A class without setup data is a plain COM class and gets no mapper entry.
        const AMOVIESETUP_FILTER* setup = g_Templates[i].m_pAMovieSetup_Filter;
        if (!setup)
            continue;
        if (bRegister)
            hr = mapper2 ? RegisterWithMapper2(mapper2, *setup) : RegisterWithMapper1(mapper1, *setup);
        else if (mapper2)
            hr = NotFoundIsSuccess(mapper2->UnregisterFilter(nullptr, nullptr, *setup->clsID));
        else
            hr = NotFoundIsSuccess(mapper1->UnregisterFilter(*setup->clsID));
    }
    if (mapper2)
        mapper2->Release();
    if (mapper1)
        mapper1->Release();
    return hr;
}

}  // namespace

STDAPI AMovieDllRegisterServer2(BOOL bRegister)
{
    WCHAR modulePath[MAX_PATH];
    // A path that does not fit is cut off and reported as MAX_PATH characters, so that value
    // counts as failure too.
    DWORD got = GetModuleFileNameW(g_hInst, modulePath, MAX_PATH);
    if (got == 0 || got >= MAX_PATH)
        return got == 0 ? HRESULT_FROM_WIN32(GetLastError()) : HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

    HRESULT hr = S_OK;
    if (bRegister) {
        for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); i++)
            hr = WriteClassKeys(g_Templates[i], modulePath);
        if (FAILED(hr))
            return hr;
    }

    // Kept apart from hr: S_FALSE means COM was already initialised here and still needs its
    // CoUninitialize, while a failure such as RPC_E_CHANGED_MODE must not be balanced by one. The
    // work goes on in either case.
    HRESULT init = CoInitialize(nullptr);
    hr = ForEachFilterEntry(bRegister);
    CoFreeUnusedLibraries();
    if (SUCCEEDED(init))
        CoUninitialize();

    // The class keys go only once the mapper entries are gone, so a failed removal leaves the
    // classes creatable.
    if (!bRegister && SUCCEEDED(hr)) {
        for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); i++) {
            WCHAR path[64];
            ClsidKeyPath(*g_Templates[i].m_ClsID, path, 64);
            hr = DeleteKeyTree(HKEY_CLASSES_ROOT, path);
        }
    }
    return hr;
}
