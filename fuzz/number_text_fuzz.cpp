// ParseDecimal (narrow, wchar_t, char16_t) and ParseHexLcid over arbitrary
// text. The narrow forms are checked against the C library's own parsing in
// the "C" locale; the wide forms against the narrow one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "catalogue/parse/NumberText.h"

namespace {

int32_t ExpectedDecimal(const char* text)
{
    long long v = std::strtoll(text, nullptr, 10);   // saturates at its own limits
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void CheckHex(const char* text)
{
    uint32_t value = 0;
    bool isHex = ParseHexLcid(text, &value);
    FUZZ_CHECK(ParseHexLcid(text, nullptr) == isHex);
    FUZZ_CHECK(isHex == (text[0] == '0' && text[1] == 'x'));
    if (!isHex)
        return;
    // The run of digits after the prefix, without its leading zeros: more than
    // eight digits saturate.
    const char* run = text + 2;
    size_t length = 0;
    while (IsHexDigit(run[length])) ++length;
    std::string digits(run, length);
    size_t zeros = 0;
    while (zeros < digits.size() && digits[zeros] == '0') ++zeros;
    digits.erase(0, zeros);
    uint32_t expected = 0;
    if (digits.size() > 8)
        expected = 0xFFFFFFFFu;
    else if (!digits.empty())
        expected = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    FUZZ_CHECK(value == expected);
}

// The text in units of one wide type, and the same text with every unit
// outside ASCII replaced by a letter, which no parser reads as a digit,
// sign or blank: a unit that only looks like one in its low byte must not
// count as one.
template <class Char>
void CheckWide(const uint8_t* data, size_t size)
{
    size_t units = size / sizeof(Char);
    std::basic_string<Char> wide(units, Char(0));
    if (units) std::memcpy(&wide[0], data, units * sizeof(Char));
    std::string narrow(units, '\0');
    for (size_t i = 0; i < units; ++i) {
        Char c = wide[i];
        long long unit = static_cast<long long>(c);   // wchar_t may be signed
        narrow[i] = unit >= 0 && unit < 0x80 ? static_cast<char>(unit) : 'q';
    }
    FUZZ_CHECK(ParseDecimal(wide.c_str()) == ParseDecimal(narrow.c_str()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);   // stops at an embedded NUL
    FUZZ_CHECK(ParseDecimal(text.c_str()) == ExpectedDecimal(text.c_str()));
    CheckHex(text.c_str());
    CheckWide<char16_t>(data, size);
    CheckWide<wchar_t>(data, size);

    FUZZ_CHECK(ParseDecimal(static_cast<const char*>(nullptr)) == 0);
    FUZZ_CHECK(ParseDecimal(static_cast<const wchar_t*>(nullptr)) == 0);
    FUZZ_CHECK(ParseDecimal(static_cast<const char16_t*>(nullptr)) == 0);
    FUZZ_CHECK(!ParseHexLcid(nullptr, nullptr));
    return 0;
}
