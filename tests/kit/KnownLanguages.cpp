#include "tests/kit/KnownLanguages.h"
#include <cwchar>

namespace qxtest {

namespace {

// The enumeration takes no context: one walk at a time.
std::vector<LCID>* g_enumerated = nullptr;

BOOL CALLBACK CollectLocale(LPWSTR text)
{
    g_enumerated->push_back(static_cast<LCID>(wcstoul(text, nullptr, 16)));
    return TRUE;
}

}  // namespace

std::vector<LCID> KnownLanguages()
{
    std::vector<LCID> lcids;
    g_enumerated = &lcids;
    EnumSystemLocalesW(CollectLocale, LCID_SUPPORTED);
    g_enumerated = nullptr;
    for (LCID id = 1; id <= 0x3FF; ++id)
        lcids.push_back(id);
    return lcids;
}

}  // namespace qxtest
