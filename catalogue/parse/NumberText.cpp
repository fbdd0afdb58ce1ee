/*
 * Turns text into integers without ever overflowing: values out of range stick at the nearest
 * limit. Decimal text goes through one template for three character types, skipping blanks and
 * taking an optional sign; hexadecimal text must start with "0x" at once. Both stop at the first
 * character that is no digit, so trailing text is ignored.
 */
#include "NumberText.h"

namespace {

template <class Char>
bool IsBlank(Char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <class Char>
int32_t ParseDecimalText(const Char* text)
{
    if (!text) return 0;
    while (IsBlank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Magnitude capped just past the largest representable one, so that it
    // never overflows however many digits follow.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    // In 64 bits, the capped magnitude times ten plus a digit still fits.
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > limit) magnitude = limit;
    }
    // The negative limit is one larger, so "-2147483648" comes out exact and "-9999999999" gives
    // the same.
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Also the answer for the terminating null, which ends the caller's loop.
    return -1;
}

}  // namespace

int32_t ParseDecimal(const char* text) { return ParseDecimalText(text); }
int32_t ParseDecimal(const wchar_t* text) { return ParseDecimalText(text); }
int32_t ParseDecimal(const char16_t* text) { return ParseDecimalText(text); }

bool ParseHexLcid(const char* text, uint32_t* value)
{
    if (!text || text[0] != '0' || text[1] != 'x') return false;
    uint64_t v = 0;
    for (const char* p = text + 2; HexDigit(*p) >= 0; ++p) {
        v = v * 16 + HexDigit(*p);
        if (v > 0xFFFFFFFFu) v = 0x100000000u;   // stays saturated, cannot overflow
    }
    // "0x100000000" and anything larger give 0xFFFFFFFF. A null 'value' asks only whether the
    // prefix is there.
    if (value) *value = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
    return true;
}
