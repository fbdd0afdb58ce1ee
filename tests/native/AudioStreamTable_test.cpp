// Which stream an input claims: by the name its pin reports, by format, and
// by position where nothing tells; equal formats go first come first served.
#include "catalogue/parse/AudioStreamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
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

namespace {

// Claims for the pins in the order they connect, claiming again for every
// input that a later one displaced, as the switcher does; the numbers each
// pin holds at the end.
std::vector<int32_t> ConnectAll(AudioStreamTable* table, const std::vector<UpstreamStreamFacts>& pins)
{
    std::vector<int32_t> numbers(pins.size(), 0);
    std::function<void(size_t)> connect = [&](size_t pin) {
        int32_t displaced = 0;
        const int32_t number = table->Claim(pins[pin], &displaced);
        size_t holder = pins.size();
        for (size_t other = 0; other < pins.size(); ++other)
            if (other != pin && displaced != 0 && numbers[other] == displaced)
                holder = other;
        numbers[pin] = number;
        if (holder < pins.size())
            connect(holder);
    };
    for (size_t pin = 0; pin < pins.size(); ++pin)
        connect(pin);
    return numbers;
}

// Opus in WebM: the file says 48 kHz for every Opus stream, the decoder
// gives the rate it was encoded at. A guess by position gives way to the pin
// that truly has the stream's format, and the guessing input claims again,
// in every order of connection.
TEST(AudioStreamTable, AGuessByPositionGivesWayToAPinOfTheStreamsFormat)
{
    const std::vector<UpstreamStreamFacts> pins = {Pin(48000, 2), Pin(44100, 1), Pin(24000, 2)};
    int order[] = {0, 1, 2};
    do {
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        AudioStreamTable table;
        Fill(&table, {{48000, 2, 0, 0}, {44100, 1, 0, 0}, {48000, 2, 0, 0}});
        std::vector<UpstreamStreamFacts> connecting;
        for (int pin : order)
            connecting.push_back(pins[pin]);
        std::vector<int32_t> numbers = ConnectAll(&table, connecting);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(order[i] + 1, numbers[i]) << "pin " << order[i];
    } while (std::next_permutation(order, order + 3));

    // A pin that tells no rate takes no stream from a guess, nor does a
    // caller that cannot claim again for the displaced input; a released
    // guess is free again.
    AudioStreamTable other;
    Fill(&other, {{48000, 2, 0, 0}, {44100, 1, 0, 0}});
    int32_t displaced = -1;
    EXPECT_EQ(1, other.Claim(Pin(96000, 6), &displaced));
    EXPECT_EQ(0, displaced);
    EXPECT_EQ(2, other.Claim(Pin(0, 0, 0), &displaced));
    EXPECT_EQ(0, displaced);
    EXPECT_EQ(3, other.Claim(Pin(48000, 2)));
    other.Release(1);
    EXPECT_EQ(1, other.Claim(Pin(48000, 2), &displaced));
    EXPECT_EQ(0, displaced);
}

}  // namespace
