#include "bench/ModuleRegistration.h"
#include "tests/kit/ModuleCopy.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/SwitcherIds.h"

namespace qxbench {

bool SwitcherRegistered()
{
    WCHAR clsid[64];
    if (StringFromGUID2(qxtest::kClsidSwitcher, clsid, 64) == 0)
        return false;
    std::wstring key = std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32";
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

ModuleBuild::ModuleBuild(const wchar_t* fileName)
{
    std::wstring path = qxtest::ProgramFolder() + fileName;
    m_module = LoadLibraryW(path.c_str());
    if (!m_module) {
        m_error = "cannot load " + std::string(path.begin(), path.end());
        return;
    }
    m_register = reinterpret_cast<PlainFn>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllRegisterServer")));
    m_unregister =
        reinterpret_cast<PlainFn>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllUnregisterServer")));
    if (!Loaded())
        m_error = std::string(path.begin(), path.end()) + " lacks its registration entry points";
}

// Kept loaded: graphs of the process may still hold its objects' code.
ModuleBuild::~ModuleBuild() = default;

RegistrationKeeper::RegistrationKeeper() : m_wasRegistered(SwitcherRegistered()) {}

RegistrationKeeper::~RegistrationKeeper()
{
    qxtest::ModuleUnderTest& module = qxtest::ModuleUnderTest::Instance();
    if (m_wasRegistered)
        module.RegisterServer();
    else
        module.UnregisterServer();
}

}  // namespace qxbench
