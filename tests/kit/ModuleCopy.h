#pragma once
#include "tests/kit/ComRef.h"
#include <dshow.h>
#include <string>

namespace qxtest {

// The folder of the running test program, with its trailing backslash.
std::wstring ProgramFolder();

// The module the tests load: bin/checked/QXSwitch.ax, built with its lock
// order checked, when the build makes it; else QXSwitch.ax beside the program.
std::wstring BuiltModulePath();
// Whether that module checks its lock order.
bool ModuleChecksLocks();

// BuiltModulePath() copied from beside the test program into a new folder of its
// own and loaded from there, for tests that put files beside the module:
// the build's folder, where the real tag editor lies, stays as it is. The
// destructor unloads the copy and removes the folder with what is left in it.
class ModuleCopy {
public:
    explicit ModuleCopy(const std::wstring& name);
    ~ModuleCopy();
    ModuleCopy(const ModuleCopy&) = delete;
    ModuleCopy& operator=(const ModuleCopy&) = delete;

    bool Loaded() const { return m_module != nullptr; }
    const std::wstring& Error() const { return m_error; }
    // The copy's folder, with its trailing backslash.
    const std::wstring& Folder() const { return m_folder; }

    ComRef<IBaseFilter> CreateSwitcher(HRESULT* result) const;
    HRESULT CanUnloadNow() const;

private:
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using PlainFn = HRESULT(STDAPICALLTYPE*)();

    std::wstring m_folder;
    std::wstring m_error;
    HMODULE m_module = nullptr;
    GetClassObjectFn m_getClassObject = nullptr;
    PlainFn m_canUnloadNow = nullptr;
};

// Removes a folder and the files in it (no subfolders).
void RemoveFolder(const std::wstring& folder);

}  // namespace qxtest
