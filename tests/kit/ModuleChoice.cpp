// Which build of the module a program loads from beside itself. Compiled
// twice: the tests take the copy whose locks check their order, the benches
// the module as shipped, so that no figure pays for the checks.
#include "tests/kit/ModuleCopy.h"

namespace qxtest {

std::wstring BuiltModulePath()
{
#ifdef QX_TESTS_LOAD_CHECKED_MODULE
    return ProgramFolder() + L"checked\\QXSwitch.ax";
#else
    return ProgramFolder() + L"QXSwitch.ax";
#endif
}

bool ModuleChecksLocks()
{
#ifdef QX_TESTS_LOAD_CHECKED_MODULE
    return true;
#else
    return false;
#endif
}

}  // namespace qxtest
