#pragma once
#include "tests/kit/ComRef.h"
#include <dshow.h>
#include <string>

namespace qxtest {

// QXSwitch.ax, loaded from the folder of the running test program and used
// through its exports only, as a host would without the registry.
class ModuleUnderTest {
public:
    // The process's one instance, loaded at the first call.
    static ModuleUnderTest& Instance();

    bool Loaded() const { return m_module != nullptr; }
    // Why loading failed, for a test's message.
    const std::wstring& LoadError() const { return m_error; }
    const std::wstring& Path() const { return m_path; }

    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** ppv) const;
    HRESULT CanUnloadNow() const;
    HRESULT RegisterServer() const;
    HRESULT UnregisterServer() const;

    // A new switcher through the class factory, as IBaseFilter.
    HRESULT CreateSwitcher(IBaseFilter** filter) const;
    ComRef<IBaseFilter> CreateSwitcher(HRESULT* result = nullptr) const;

private:
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using PlainFn = HRESULT(STDAPICALLTYPE*)();

    ModuleUnderTest();
    ~ModuleUnderTest() = default;  // the module stays loaded until the process ends
    ModuleUnderTest(const ModuleUnderTest&) = delete;
    ModuleUnderTest& operator=(const ModuleUnderTest&) = delete;

    HMODULE m_module = nullptr;
    std::wstring m_path;
    std::wstring m_error;
    GetClassObjectFn m_getClassObject = nullptr;
    PlainFn m_canUnloadNow = nullptr;
    PlainFn m_registerServer = nullptr;
    PlainFn m_unregisterServer = nullptr;
};

}  // namespace qxtest
