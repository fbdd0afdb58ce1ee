#include "tests/kit/HResult.h"
#include <dshow.h>
#include <cstdio>

namespace qxtest {

namespace {

struct NamedResult {
    HRESULT hr;
    const char* name;
};

#define QX_NAMED(code) {code, #code}
const NamedResult kNames[] = {
    QX_NAMED(S_OK),
    QX_NAMED(S_FALSE),
    QX_NAMED(E_NOINTERFACE),
    QX_NAMED(E_POINTER),
    QX_NAMED(E_INVALIDARG),
    QX_NAMED(E_NOTIMPL),
    QX_NAMED(E_FAIL),
    QX_NAMED(E_UNEXPECTED),
    QX_NAMED(E_OUTOFMEMORY),
    QX_NAMED(CLASS_E_CLASSNOTAVAILABLE),
    QX_NAMED(CLASS_E_NOAGGREGATION),
    QX_NAMED(REGDB_E_READREGDB),
    QX_NAMED(REGDB_E_CLASSNOTREG),
    QX_NAMED(REGDB_E_KEYMISSING),
    QX_NAMED(VFW_E_TYPE_NOT_ACCEPTED),
    QX_NAMED(VFW_E_NOT_STOPPED),
    QX_NAMED(VFW_E_NOT_CONNECTED),
    QX_NAMED(VFW_E_ALREADY_CONNECTED),
    QX_NAMED(VFW_E_WRONG_STATE),
    QX_NAMED(VFW_E_RUNTIME_ERROR),
    QX_NAMED(VFW_E_INVALIDMEDIATYPE),
    QX_NAMED(VFW_E_NOT_FOUND),
    QX_NAMED(VFW_E_NOT_IN_GRAPH),
    QX_NAMED(VFW_E_NO_ACCEPTABLE_TYPES),
    QX_NAMED(VFW_E_INVALID_DIRECTION),
    QX_NAMED(VFW_E_NO_ALLOCATOR),
    QX_NAMED(VFW_E_NOT_COMMITTED),
    QX_NAMED(VFW_E_ENUM_OUT_OF_SYNC),
    QX_NAMED(VFW_S_NO_MORE_ITEMS),
};
#undef QX_NAMED

}  // namespace

std::string HrText(HRESULT hr)
{
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08lX", static_cast<unsigned long>(hr));
    std::string text(hex);
    for (const NamedResult& named : kNames) {
        if (named.hr == hr) {
            text += " (";
            text += named.name;
            text += ")";
            break;
        }
    }
    return text;
}

void PrintTo(const Hr& hr, std::ostream* os)
{
    *os << HrText(hr.value);
}

}  // namespace qxtest
