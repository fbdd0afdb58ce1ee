#include "catalogue/parse/StreamHeaderScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/avi/AviWriter.h"

namespace {

struct AudioStreamLanguage {
    int32_t audioOrdinal;
    uint16_t language;
};

// What one scan reports, gathered for comparison.
struct StreamHeaderLanguages {
    std::vector<AudioStreamLanguage> audio;
    int32_t defaultAudioOrdinal = 0;
};

void Collect(void* context, int32_t audioOrdinal, uint16_t language)
{
    static_cast<StreamHeaderLanguages*>(context)->audio.push_back({audioOrdinal, language});
}

StreamHeaderLanguages Scan(const uint8_t* data, size_t size)
{
    StreamHeaderLanguages r;
    r.defaultAudioOrdinal = ScanStreamHeaders(data, size, Collect, &r);
    return r;
}

struct Header { const char* type; uint16_t language; };

// A stream header as it appears in a file: "strh", its size, the stream type
// at +8 and the language word at +22, the rest zero.
void PutHeader(std::vector<uint8_t>& bytes, size_t at, const Header& h)
{
    uint8_t header[64] = {};
    std::memcpy(header, "strh", 4);
    header[4] = 56;
    std::memcpy(header + 8, h.type, 4);
    header[22] = static_cast<uint8_t>(h.language & 0xFF);
    header[23] = static_cast<uint8_t>(h.language >> 8);
    size_t n = std::min(sizeof header, bytes.size() - at);
    std::memcpy(bytes.data() + at, header, n);
}

std::vector<uint8_t> Headers(const std::vector<Header>& headers)
{
    std::vector<uint8_t> bytes(4096, 0);
    for (size_t i = 0; i < headers.size(); ++i) PutHeader(bytes, 100 + 77 * i, headers[i]);
    return bytes;
}

std::string Describe(const StreamHeaderLanguages& r)
{
    std::string s;
    char item[40];
    for (const AudioStreamLanguage& a : r.audio) {
        std::snprintf(item, sizeof item, "IAS%d=0x%x ", static_cast<int>(a.audioOrdinal),
                      a.language);
        s += item;
    }
    std::snprintf(item, sizeof item, "ICAS=%d", static_cast<int>(r.defaultAudioOrdinal));
    return s + item;
}

struct ScanCase {
    const char* what;
    std::vector<Header> headers;
    const char* expected;
};

const ScanCase kScanCases[] = {
    {"two languages, video shares the second",
     {{"vids", 0x407}, {"auds", 0x409}, {"auds", 0x407}}, "IAS1=0x409 IAS2=0x407 ICAS=2"},
    {"language word 0 makes no tag but counts",
     {{"auds", 0}, {"auds", 0x40C}}, "IAS2=0x40c ICAS=0"},
    {"video language 0: no default",
     {{"vids", 0}, {"auds", 0x409}, {"auds", 0x407}}, "IAS1=0x409 IAS2=0x407 ICAS=0"},
    {"no audio language: no default",
     {{"vids", 0x409}, {"auds", 0}, {"auds", 0}}, "ICAS=0"},
    {"only the first video header counts, even with language 0",
     {{"vids", 0}, {"vids", 0x409}, {"auds", 0x409}}, "IAS1=0x409 ICAS=0"},
    {"first video header wins over a later one",
     {{"vids", 0x407}, {"vids", 0x409}, {"auds", 0x409}, {"auds", 0x407}},
     "IAS1=0x409 IAS2=0x407 ICAS=2"},
    {"video header after the audio headers",
     {{"auds", 0x40C}, {"auds", 0x409}, {"vids", 0x409}}, "IAS1=0x40c IAS2=0x409 ICAS=2"},
    {"first of two matching audio headers",
     {{"vids", 0x407}, {"auds", 0x407}, {"auds", 0x407}}, "IAS1=0x407 IAS2=0x407 ICAS=1"},
    {"video language matching no audio header",
     {{"vids", 0x40C}, {"auds", 0x409}}, "IAS1=0x409 ICAS=0"},
    {"other stream types are passed over",
     {{"txts", 0x409}, {"mids", 0x409}, {"auds", 0x407}, {"vids", 0x409}}, "IAS1=0x407 ICAS=0"},
    {"type compared exactly",
     {{"AUDS", 0x409}, {"aud ", 0x409}, {"auds", 0x407}}, "IAS1=0x407 ICAS=0"},
    {"no headers", {}, "ICAS=0"},
};

TEST(ScanStreamHeaders, HandMadeHeaders)
{
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = Headers(c.headers);
        EXPECT_EQ(c.expected, Describe(Scan(bytes.data(), bytes.size())));
    }
}

TEST(ScanStreamHeaders, DefaultWithoutACallback)
{
    std::vector<uint8_t> bytes = Headers({{"auds", 0x409}, {"auds", 0x407}, {"vids", 0x407}});
    EXPECT_EQ(2, ScanStreamHeaders(bytes.data(), bytes.size(), nullptr, nullptr));
}

// Whether a header whose "strh" begins at 'at' in a span of 'size' bytes is read.
bool ReadsHeaderAt(size_t size, size_t at)
{
    std::vector<uint8_t> bytes(at + 64, 0);
    PutHeader(bytes, at, {"auds", 0x409});
    return Scan(bytes.data(), size).audio.size() == 1;
}

TEST(ScanStreamHeaders, ReadsOnlyHeadersWhoseLanguageWordFitsInTheSpan)
{
    EXPECT_TRUE(ReadsHeaderAt(24, 0));
    EXPECT_FALSE(ReadsHeaderAt(23, 0));       // shorter than one header
    EXPECT_TRUE(ReadsHeaderAt(4096, 4096 - 24));
    EXPECT_FALSE(ReadsHeaderAt(4096, 4096 - 23));
    EXPECT_FALSE(ReadsHeaderAt(4096, 4096 - 12));  // type inside, language word outside
    EXPECT_FALSE(ReadsHeaderAt(4096, 4096 - 4));
}

TEST(ScanStreamHeaders, EmptyOrNullSpan)
{
    EXPECT_EQ(0, ScanStreamHeaders(nullptr, 4096, nullptr, nullptr));
    uint8_t byte = 's';
    EXPECT_EQ("ICAS=0", Describe(Scan(nullptr, 0)));
    EXPECT_EQ("ICAS=0", Describe(Scan(nullptr, 4096)));
    EXPECT_EQ("ICAS=0", Describe(Scan(&byte, 0)));
}

TEST(ScanStreamHeaders, NeverReadsPastTheSpan)
{
    // Every length from 0 to 40 of a copy that ends exactly at the span's end,
    // so a read beyond it is caught by the memory checker.
    std::vector<uint8_t> header(24, 0);
    PutHeader(header, 0, {"auds", 0x409});
    for (size_t size = 0; size <= 40; ++size) {
        std::vector<uint8_t> span(size, 0);
        if (size > 0) std::memcpy(span.data(), header.data(), std::min(size, header.size()));
        StreamHeaderLanguages r = Scan(span.data(), span.size());
        EXPECT_EQ(size >= 24 ? 1u : 0u, r.audio.size()) << "size " << size;
    }
}

avi::AudioTrack Track(uint16_t language)
{
    avi::AudioTrack t;
    t.language = language;
    t.name = "track";
    return t;
}

std::vector<uint8_t> FirstBytes(const std::vector<uint8_t>& file, size_t n)
{
    return std::vector<uint8_t>(file.begin(), file.begin() + std::min(n, file.size()));
}

TEST(ScanStreamHeaders, WrittenMovies)
{
    struct MovieCase {
        const char* what;
        bool hasVideo;
        uint16_t videoLanguage;
        std::vector<uint16_t> audio;
        const char* expected;
    };
    const MovieCase cases[] = {
        {"video shares the second language", true, 0x407, {0x409, 0x407},
         "IAS1=0x409 IAS2=0x407 ICAS=2"},
        {"demo languages", true, 0x409, {0x409, 0x407, 0x40C},
         "IAS1=0x409 IAS2=0x407 IAS3=0x40c ICAS=1"},
        {"no video", false, 0, {0x409, 0x407}, "IAS1=0x409 IAS2=0x407 ICAS=0"},
        {"video language 0", true, 0, {0x409, 0x407}, "IAS1=0x409 IAS2=0x407 ICAS=0"},
        {"first audio language 0", true, 0x40C, {0, 0x40C}, "IAS2=0x40c ICAS=2"},
        {"no audio language", true, 0x409, {0, 0}, "ICAS=0"},
        {"four tracks", true, 0x410, {0x409, 0x407, 0x40C, 0x410},
         "IAS1=0x409 IAS2=0x407 IAS3=0x40c IAS4=0x410 ICAS=4"},
    };
    for (const MovieCase& c : cases) {
        SCOPED_TRACE(c.what);
        avi::Movie movie;
        movie.seconds = 0.5;
        movie.hasVideo = c.hasVideo;
        movie.video.language = c.videoLanguage;
        for (uint16_t language : c.audio) movie.audio.push_back(Track(language));
        movie.info.push_back({"INAM", "title"});
        std::vector<uint8_t> head = FirstBytes(avi::BuildAvi(movie), 4096);
        ASSERT_EQ(4096u, head.size());
        EXPECT_EQ(c.expected, Describe(Scan(head.data(), head.size())));
    }
}

TEST(ScanStreamHeaders, HeadersBeyondTheFirst4096BytesAreNotSeen)
{
    avi::Movie movie;
    movie.seconds = 0.5;
    movie.hasVideo = true;
    movie.video.language = 0x407;
    movie.audio = {Track(0x409), Track(0x407)};
    movie.junkBeforeHeaders = 4096;
    std::vector<uint8_t> file = avi::BuildAvi(movie);

    std::vector<uint8_t> head = FirstBytes(file, 4096);
    EXPECT_EQ("ICAS=0", Describe(Scan(head.data(), head.size())));
    std::vector<uint8_t> longer = FirstBytes(file, 8192);
    EXPECT_EQ("IAS1=0x409 IAS2=0x407 ICAS=2",
              Describe(Scan(longer.data(), longer.size())));
}

}  // namespace
