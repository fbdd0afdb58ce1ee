/*
 * Checks two parsers of numbers in text, ParseDecimal and ParseHexLcid, against tables of texts
 * and expected values. The decimal table is written once in char and widened, so char, wchar_t and
 * char16_t must give the same results. The hexadecimal cases also check that a refused text leaves
 * the output variable alone.
 */
#include "catalogue/parse/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct DecimalCase { const char* text; int32_t expected; };

// White space and one sign may lead; digits then count up to the first other character. 2147483648
// is one above INT32_MAX and stays there, while the row with many leading zeros still gives 123:
// the value saturates, not the digit count.
const DecimalCase kDecimalCases[] = {
    {"", 0},
    {"0", 0},
    {"42", 42},
    {" -12abc", -12},
    {"+7", 7},
    {"\t\n\v\f\r 5", 5},
    {"12 34", 12},
    {"3.9", 3},
    {"0x10", 0},
    {"abc", 0},
    {"- 5", 0},
    {"+-5", 0},
    {"-", 0},
    {"00000000000000000000000123", 123},
    {"2147483647", INT32_MAX},
    {"2147483648", INT32_MAX},
    {"99999999999", INT32_MAX},
    {"99999999999999999999999999999999", INT32_MAX},
    {"-2147483648", INT32_MIN},
    {"-2147483649", INT32_MIN},
    {"-99999999999", INT32_MIN},
};

// Copies unit by unit, which is right for ASCII only; the decimal table holds nothing else.
template <class Char>
std::basic_string<Char> Widen(const char* text)
{
    std::basic_string<Char> wide;
    for (const char* p = text; *p; ++p) wide.push_back(static_cast<Char>(*p));
    return wide;
}

TEST(ParseDecimal, ReadsLikeAtoiAndSaturatesInEveryCharacterType)
{
    for (const DecimalCase& c : kDecimalCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(c.expected, ParseDecimal(c.text));
        EXPECT_EQ(c.expected, ParseDecimal(Widen<wchar_t>(c.text).c_str()));
        EXPECT_EQ(c.expected, ParseDecimal(Widen<char16_t>(c.text).c_str()));
    }
}

TEST(ParseDecimal, NullTextGivesZero)
{
    EXPECT_EQ(0, ParseDecimal(static_cast<const char*>(nullptr)));
    EXPECT_EQ(0, ParseDecimal(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(0, ParseDecimal(static_cast<const char16_t*>(nullptr)));
}

TEST(ParseDecimal, WideCharactersBeyondAsciiAreNotDigits)
{
    // U+FF11 (fullwidth one) and U+0661 (Arabic-Indic one) end the number.
    const char16_t fullwidth[] = {u'7', 0xFF11, 0};
    const wchar_t arabic[] = {L'-', L'4', 0x0661, 0};
    EXPECT_EQ(7, ParseDecimal(fullwidth));
    EXPECT_EQ(-4, ParseDecimal(arabic));
}

struct HexCase { const char* text; bool isHex; uint32_t expected; };

// A prefix without digits still succeeds, with 0. 0x100000000 needs 33 bits and saturates.
const HexCase kHexCases[] = {
    {"0x409", true, 0x409},
    {"0x", true, 0},
    {"0x40C", true, 0x40C},
    {"0x40c", true, 0x40C},
    {"0xFFFFFFFF", true, 0xFFFFFFFF},
    {"0xFFFFFFFFF", true, 0xFFFFFFFF},
    {"0x100000000", true, 0xFFFFFFFF},
    {"0x00000000000409", true, 0x409},
    {"0x409 English", true, 0x409},
    {"0xg", true, 0},
    {"0x-1", true, 0},
    {"", false, 0},
    {"0", false, 0},
    {"0X409", false, 0},
    {" 0x409", false, 0},
    {"x409", false, 0},
    {"409", false, 0},
    {"English", false, 0},
};

TEST(ParseHexLcid, RecognisesOnlyLowerCasePrefixAndSaturates)
{
    for (const HexCase& c : kHexCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        // No row expects this pattern, so a write on refusal would show.
        const uint32_t untouched = 0xA5A5A5A5;
        uint32_t value = untouched;
        EXPECT_EQ(c.isHex, ParseHexLcid(c.text, &value));
        EXPECT_EQ(c.isHex ? c.expected : untouched, value);
    }
}

TEST(ParseHexLcid, NullArguments)
{
    uint32_t value = 7;
    EXPECT_FALSE(ParseHexLcid(nullptr, &value));
    EXPECT_EQ(7u, value);
    // Without an output the call still answers whether the prefix is there.
    EXPECT_TRUE(ParseHexLcid("0x409", nullptr));
    EXPECT_FALSE(ParseHexLcid("0X409", nullptr));
}

}  // namespace
