// Which stream an input claims: by the name its pin reports, by format, and
// by position where nothing tells; equal formats go first come first served.
#include "catalogue/parse/AudioStreamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct Format {
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
    uint16_t tag;
};

void Fill(AudioStreamTable* table, const std::vector<Format>& streams)
{
    for (const Format& f : streams) {
        AudioStreamFacts facts;
        facts.sampleRate = f.rate;
        facts.channels = f.channels;
        facts.bitsPerSample = f.bits;
        facts.formatTag = f.tag;
        ASSERT_TRUE(table->Add(facts));
    }
}

UpstreamStreamFacts Pin(uint32_t rate, uint16_t channels, uint16_t bits = 16, int32_t named = 0)
{
    UpstreamStreamFacts facts;
    facts.sampleRate = rate;
    facts.channels = channels;
    facts.bitsPerSample = bits;
    facts.formatTag = 1;
    facts.namedOrdinal = named;
    return facts;
}

// ffmpeg's three streams: 44.1 kHz stereo, 48 kHz mono, 22.05 kHz stereo.
const std::vector<Format> kThree = {{44100, 2, 16, 1}, {48000, 1, 16, 1}, {22050, 2, 16, 1}};

TEST(AudioStreamTable, EveryConnectionOrderGivesEachInputItsOwnStream)
{
    const UpstreamStreamFacts pins[] = {Pin(44100, 2), Pin(48000, 1), Pin(22050, 2)};
    int order[] = {0, 1, 2};
    do {
        AudioStreamTable table;
        Fill(&table, kThree);
        for (int pin : order)
            EXPECT_EQ(pin + 1, table.Claim(pins[pin])) << "pin " << pin;
    } while (std::next_permutation(order, order + 3));
}

TEST(AudioStreamTable, EqualFormatsInFileOrderFirstComeFirstServed)
{
    AudioStreamTable table;
    Fill(&table, {{8000, 1, 16, 1}, {44100, 2, 16, 1}, {8000, 1, 16, 1}, {8000, 1, 16, 1}});
    EXPECT_EQ(1, table.Claim(Pin(8000, 1)));
    EXPECT_EQ(2, table.Claim(Pin(44100, 2)));
    EXPECT_EQ(3, table.Claim(Pin(8000, 1)));
    table.Release(1);
    EXPECT_EQ(1, table.Claim(Pin(8000, 1)));
    EXPECT_EQ(4, table.Claim(Pin(8000, 1)));
}

TEST(AudioStreamTable, TheNamedStreamFirstWhenItsFormatAgrees)
{
    AudioStreamTable table;
    Fill(&table, {{8000, 1, 16, 1}, {8000, 1, 16, 1}, {8000, 1, 16, 1}});
    EXPECT_EQ(3, table.Claim(Pin(8000, 1, 16, 3)));
    EXPECT_EQ(1, table.Claim(Pin(8000, 1, 16, 3)));  // taken: by format, in file order
    EXPECT_EQ(2, table.Claim(Pin(8000, 1, 16, 2)));

    AudioStreamTable other;
    Fill(&other, kThree);
    EXPECT_EQ(1, other.Claim(Pin(44100, 2, 16, 2)));  // a name its format denies
}

TEST(AudioStreamTable, ByPositionWhereNothingTellsAndPastTheFilesStreams)
{
    struct Case {
        const char* what;
        std::vector<Format> streams;
        std::vector<UpstreamStreamFacts> pins;
        std::vector<int32_t> numbers;
    };
    const Case cases[] = {
        {"no file", {}, {Pin(44100, 2), Pin(8000, 1), Pin(44100, 2)}, {1, 2, 3}},
        {"a format no stream has", kThree, {Pin(96000, 6), Pin(22050, 2), Pin(44100, 2)}, {1, 3, 2}},
        {"no format told", kThree, {Pin(0, 0, 0), Pin(0, 0, 0)}, {1, 2}},
        {"more inputs than streams", kThree, {Pin(44100, 2), Pin(44100, 2), Pin(44100, 2), Pin(44100, 2)},
         {1, 2, 3, 4}},
        // A decoder may give another sample size, or the file tells no rate.
        {"compressed streams decoded", {{44100, 2, 0, 0x55}, {48000, 2, 24, 0xF1AC}, {0, 0, 0, 0}},
         {Pin(48000, 2), Pin(44100, 2), Pin(22050, 1)}, {2, 1, 3}},
        {"PCM of another size", {{44100, 2, 24, 1}, {44100, 2, 16, 1}}, {Pin(44100, 2, 16), Pin(44100, 2, 24)},
         {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioStreamTable table;
        Fill(&table, c.streams);
        std::vector<int32_t> numbers;
        for (const UpstreamStreamFacts& pin : c.pins)
            numbers.push_back(table.Claim(pin));
        EXPECT_EQ(c.numbers, numbers);
    }
}

TEST(AudioStreamTable, HoldsItsLimitsWithoutFailing)
{
    AudioStreamTable table;
    AudioStreamFacts facts;
    for (int i = 0; i < AudioStreamTable::kMaxStreams; ++i)
        ASSERT_TRUE(table.Add(facts));
    EXPECT_FALSE(table.Add(facts));
    for (int i = 1; i <= 1024; ++i)
        ASSERT_EQ(i, table.Claim(Pin(8000, 1)));
    EXPECT_EQ(0, table.Claim(Pin(8000, 1)));
    table.Release(0);
    table.Release(-5);
    table.Release(5000);
    table.Release(700);
    EXPECT_EQ(700, table.Claim(Pin(0, 0)));
}

}  // namespace

namespace {

AudioStreamFacts Flagged(bool hasFlag, bool isDefault, bool isForced)
{
    AudioStreamFacts facts;
    facts.hasDefaultFlag = hasFlag;
    facts.isDefault = isDefault;
    facts.isForced = isForced;
    return facts;
}

TEST(AudioStreamTable, TheFlagsChooseADefaultOnlyWhereTheyTellStreamsApart)
{
    struct Case {
        const char* what;
        std::vector<AudioStreamFacts> streams;
        int32_t expected;
    };
    const Case cases[] = {
        {"no flags", {Flagged(false, false, false), Flagged(false, false, false)}, 0},
        {"every stream default", {Flagged(true, true, false), Flagged(true, true, false)}, 0},
        {"the second default", {Flagged(true, false, false), Flagged(true, true, false), Flagged(true, false, false)},
         2},
        {"forced before default", {Flagged(true, true, false), Flagged(true, false, false), Flagged(true, true, true)},
         3},
        {"every stream forced, one default",
         {Flagged(true, false, true), Flagged(true, true, true), Flagged(true, false, true)}, 2},
        {"none default", {Flagged(true, false, false), Flagged(true, false, false)}, 0},
        {"one stream", {Flagged(true, true, false)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioStreamTable table;
        for (const AudioStreamFacts& f : c.streams)
            table.Add(f);
        EXPECT_EQ(c.expected, table.FlaggedDefault());
    }
}

TEST(AudioStreamTable, KeepsEachStreamsLanguage)
{
    AudioStreamTable table;
    table.Add(AudioStreamFacts());
    table.Add(AudioStreamFacts());
    table.SetLanguage(2, 0x40C);
    table.SetLanguage(3, 0x407);  // no such stream
    table.SetLanguage(0, 0x407);
    EXPECT_EQ(0u, table.Language(1));
    EXPECT_EQ(0x40Cu, table.Language(2));
    EXPECT_EQ(0u, table.Language(3));
    EXPECT_EQ(0u, table.Language(-1));
}

}  // namespace
