// A Matroska or MP4 language code as the LCID the system's locale data gives
// it, whichever form the muxer wrote: ISO 639-2 (terminology or
// bibliographic), ISO 639-1, BCP 47.
#include "catalogue/LanguageCode.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

TEST(LanguageCode, EveryFormMuxersWrite)
{
    struct Case {
        const char* code;
        LCID lcid;
    };
    const Case cases[] = {
        {"eng", 0x409},   {"fra", 0x40C},   {"fre", 0x40C},   {"deu", 0x407},  {"ger", 0x407},
        {"GER", 0x407},   {"ita", 0x410},   {"spa", 0xC0A},   {"nld", 0x413},  {"dut", 0x413},
        {"jpn", 0x411},   {"fr", 0x40C},    {"de", 0x407},    {"fr-CA", 0xC0C}, {"de-CH", 0x807},
        {"en-GB", 0x809}, {"pt-BR", 0x416}, {"fra-CA", 0x40C}, {"und", 0},      {"zxx", 0},
        {"mul", 0},       {"qaa", 0},       {"", 0},          {"e", 0},        {"en_US", 0},
        {"Fran\xc3\xa7", 0}, {"x-klingon", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.lcid, LanguageCodeToLcid(c.code, std::strlen(c.code)));
    }
    EXPECT_EQ(0u, LanguageCodeToLcid(nullptr, 3));
    EXPECT_EQ(0x407u, LanguageCodeToLcid("deutsch", 3)) << "only the length given is read";
    std::string longCode(200, 'a');
    EXPECT_EQ(0u, LanguageCodeToLcid(longCode.c_str(), longCode.size()));
}

}  // namespace
