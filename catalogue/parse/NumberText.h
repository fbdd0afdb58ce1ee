#pragma once
// Numbers written as text in tags, settings and track names. No locale, no
// undefined behaviour on overflow.
#include <cstdint>

// atoi-like: leading blanks (space, \t \n \v \f \r), an optional sign, then
// decimal digits up to the first non-digit; no digits give 0. A value beyond
// the 32-bit range saturates to INT32_MIN or INT32_MAX. Null text gives 0.
int32_t ParseDecimal(const char* text);
int32_t ParseDecimal(const wchar_t* text);
int32_t ParseDecimal(const char16_t* text);

// True when the text begins with "0x" (lower-case x only). Then *value receives
// the hexadecimal digits that follow, up to the first non-digit: none give 0,
// more than 32 bits give 0xFFFFFFFF. Null text gives false; a null value
// pointer only tests the prefix.
bool ParseHexLcid(const char* text, uint32_t* value);
