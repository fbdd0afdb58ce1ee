#pragma once
#include <windows.h>
#include <vector>

namespace qxtest {

// Every language the platform knows, as a "0x" name can give it: the
// installed locales and the primary languages 1 to 1023.
std::vector<LCID> KnownLanguages();

}  // namespace qxtest
