#pragma once
#include <windows.h>
#include <string>

namespace qxbench {

// Whether the switcher's class is registered at all, by whichever module.
bool SwitcherRegistered();

// One build of the module, from beside the bench, with its own registration
// entry points: the benches register one build or another between rounds.
class ModuleBuild {
public:
    explicit ModuleBuild(const wchar_t* fileName);
    ~ModuleBuild();
    ModuleBuild(const ModuleBuild&) = delete;
    ModuleBuild& operator=(const ModuleBuild&) = delete;

    bool Loaded() const { return m_register && m_unregister; }
    const std::string& Error() const { return m_error; }
    bool Register() const { return Loaded() && SUCCEEDED(m_register()); }
    bool Unregister() const { return Loaded() && SUCCEEDED(m_unregister()); }

private:
    using PlainFn = HRESULT(STDAPICALLTYPE*)();
    HMODULE m_module = nullptr;
    PlainFn m_register = nullptr;
    PlainFn m_unregister = nullptr;
    std::string m_error;
};

// Puts the switcher's registration back as it was, however the bench ends:
// registered by the module beside the bench, or not at all.
class RegistrationKeeper {
public:
    RegistrationKeeper();
    ~RegistrationKeeper();
    RegistrationKeeper(const RegistrationKeeper&) = delete;
    RegistrationKeeper& operator=(const RegistrationKeeper&) = delete;

private:
    bool m_wasRegistered;
};

}  // namespace qxbench
