#pragma once
#include <guiddef.h>

namespace qxtest {

// The identifiers the module publishes, written out here so that the tests
// check them independently of the module's own headers.
extern const CLSID kClsidSwitcher;
extern const IID kIidSwitcherControl;
extern const IID kIidSwitcherNoOp;

}  // namespace qxtest
