// The chunk walk of the AVI headers, held beside the byte scan: on every file
// whose stream headers lie in its first 4096 bytes both give the same
// languages; beyond them only the walk sees them. Files of real muxers are
// made at test time by tools/real-muxer-files.sh.
// test-fixture: real-muxer-files
#include "catalogue/parse/AviHeaderWalk.h"
#include "catalogue/parse/StreamHeaderScan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/avi/AviWriter.h"
#include "tests/kit/VectorByteFile.h"
#include "tools/qxavilng/AviLanguagePatch.h"

namespace {

// A file in memory. Every read is checked against the length the walk was
// given; one past it fails the test.
struct MemorySource {
    std::vector<uint8_t> bytes;
    int reads = 0;
    int readsPastLength = 0;

    static bool Read(void* context, uint64_t position, uint32_t length, uint8_t* buffer)
    {
        MemorySource* self = static_cast<MemorySource*>(context);
        ++self->reads;
        if (position > self->bytes.size() || length > self->bytes.size() - position) {
            ++self->readsPastLength;
            return false;
        }
        std::memcpy(buffer, self->bytes.data() + position, length);
        return true;
    }
    AviByteSource Source() { return {Read, this, bytes.size()}; }
};

void AddLanguage(void* context, int32_t ordinal, uint16_t language)
{
    char item[40];
    std::snprintf(item, sizeof item, "IAS%d=0x%x ", static_cast<int>(ordinal), language);
    *static_cast<std::string*>(context) += item;
}

std::string ScanTags(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> head(file.begin(), file.begin() + std::min<size_t>(4096, file.size()));
    std::string tags;
    int32_t ordinal = ScanStreamHeaders(head.data(), head.size(), AddLanguage, &tags);
    return tags + "ICAS=" + std::to_string(ordinal);
}

// "" when the walk refuses the file.
std::string WalkTags(const std::vector<uint8_t>& file)
{
    MemorySource memory{file};
    AviHeaderWalk walk;
    bool walked = walk.Read(memory.Source());
    EXPECT_EQ(0, memory.readsPastLength);
    if (!walked)
        return "";
    std::string tags;
    int32_t ordinal = walk.ReportLanguages(AddLanguage, &tags);
    return tags + "ICAS=" + std::to_string(ordinal);
}

struct Named {
    int32_t ordinal;
    std::string text;
    bool operator==(const Named& o) const { return ordinal == o.ordinal && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, const Named& n) { return os << n.ordinal << ":" << n.text; }

std::vector<Named> Names(const std::vector<uint8_t>& file)
{
    MemorySource memory{file};
    AviHeaderWalk walk;
    std::vector<Named> names;
    if (!walk.Read(memory.Source()))
        return names;
    walk.ReportAudioNames(
        [](void* context, int32_t ordinal, const uint8_t* text, size_t length) {
            static_cast<std::vector<Named>*>(context)->push_back(
                {ordinal, std::string(reinterpret_cast<const char*>(text), length)});
        },
        &names);
    EXPECT_EQ(0, memory.readsPastLength);
    return names;
}

// The INFO texts as "ID=text" in order; "refused" when the list cannot be read.
std::string Info(const std::vector<uint8_t>& file)
{
    MemorySource memory{file};
    AviHeaderWalk walk;
    if (!walk.Read(memory.Source()))
        return "not walked";
    std::string info;
    bool read = walk.ReportInfo(
        memory.Source(),
        [](void* context, const char id[4], const uint8_t* text, size_t length) {
            std::string& s = *static_cast<std::string*>(context);
            s += (s.empty() ? "" : " ") + std::string(id, 4) + "=" +
                 std::string(reinterpret_cast<const char*>(text), length);
        },
        &info);
    EXPECT_EQ(0, memory.readsPastLength);
    return read ? info : "none";
}

// ---- The project's own files ----

avi::AudioTrack Track(uint16_t language, const std::string& name = "")
{
    avi::AudioTrack t;
    t.sampleRate = 8000;
    t.channels = 1;
    t.bitsPerSample = 8;
    t.language = language;
    t.name = name;
    return t;
}

avi::Movie Movie(bool hasVideo, uint16_t videoLanguage, const std::vector<uint16_t>& audio, uint32_t junk = 0)
{
    avi::Movie movie;
    movie.seconds = 0.3;
    movie.hasVideo = hasVideo;
    movie.video.language = videoLanguage;
    for (uint16_t language : audio)
        movie.audio.push_back(Track(language));
    movie.junkBeforeHeaders = junk;
    return movie;
}

TEST(AviHeaderWalk, EqualsTheScanOnTheProjectsFilesWithinTheFirst4096Bytes)
{
    struct Case {
        const char* what;
        avi::Movie movie;
        const char* expected;
    };
    avi::Movie named = Movie(true, 0x407, {0x409, 0x407});
    named.audio[0].name = "English";
    named.info = {{"INAM", "title"}, {"IART", "artist"}};
    const Case cases[] = {
        {"video shares the second language", Movie(true, 0x407, {0x409, 0x407}), "IAS1=0x409 IAS2=0x407 ICAS=2"},
        {"demo languages", Movie(true, 0x409, {0x409, 0x407, 0x40C}), "IAS1=0x409 IAS2=0x407 IAS3=0x40c ICAS=1"},
        {"no video", Movie(false, 0, {0x409, 0x407}), "IAS1=0x409 IAS2=0x407 ICAS=0"},
        {"video language 0", Movie(true, 0, {0x409, 0x407}), "IAS1=0x409 IAS2=0x407 ICAS=0"},
        {"first audio language 0", Movie(true, 0x40C, {0, 0x40C}), "IAS2=0x40c ICAS=2"},
        {"no audio language", Movie(true, 0x409, {0, 0}), "ICAS=0"},
        {"first of two matching", Movie(true, 0x407, {0x407, 0x407}), "IAS1=0x407 IAS2=0x407 ICAS=1"},
        {"names and INFO tags", named, "IAS1=0x409 IAS2=0x407 ICAS=2"},
        {"junk before the headers", Movie(true, 0x407, {0x409, 0x407}, 1000), "IAS1=0x409 IAS2=0x407 ICAS=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = avi::BuildAvi(c.movie);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(c.expected, ScanTags(file));
        EXPECT_EQ(c.expected, WalkTags(file));
    }
}

TEST(AviHeaderWalk, SeesTheHeadersBeyondTheFirst4096Bytes)
{
    for (uint32_t junk : {4096u, 100000u}) {
        SCOPED_TRACE(junk);
        avi::Movie movie = Movie(true, 0x407, {0x409, 0x407}, junk);
        movie.audio[1].name = "Deutsch";
        std::vector<uint8_t> file = avi::BuildAvi(movie);
        EXPECT_EQ("ICAS=0", ScanTags(file));
        EXPECT_EQ("IAS1=0x409 IAS2=0x407 ICAS=2", WalkTags(file));
        EXPECT_EQ(std::vector<Named>({{2, "Deutsch"}}), Names(file));
    }
    // 64 audio streams reach far beyond the first bytes.
    std::vector<uint16_t> languages(64, 0x40C);
    languages[63] = 0x410;
    std::vector<uint8_t> file = avi::BuildAvi(Movie(true, 0x410, languages));
    std::string walked = WalkTags(file);
    EXPECT_NE(std::string::npos, walked.find("IAS64=0x410 ICAS=64")) << walked;
}

TEST(AviHeaderWalk, NamesByAudioOrdinalAndTheInfoList)
{
    avi::Movie movie = Movie(true, 0, {0, 0, 0});
    movie.audio[0].name = "First";
    movie.audio[2].name = std::string("Fran\xc3\xa7" "ais");
    movie.info = {{"INAM", "The title"}, {"IART", "Someone"}, {"ICMT", ""}};
    std::vector<uint8_t> file = avi::BuildAvi(movie);
    EXPECT_EQ(std::vector<Named>({{1, "First"}, {3, "Fran\xc3\xa7" "ais"}}), Names(file));
    EXPECT_EQ("INAM=The title IART=Someone ICMT=", Info(file));
    EXPECT_EQ("none", Info(avi::BuildAvi(Movie(false, 0, {0}))));
}

// ---- Hand-made chunk layouts ----

using Bytes = std::vector<uint8_t>;

Bytes Chunk(const char* id, const Bytes& data)
{
    Bytes b(id, id + 4);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
    return b;
}

Bytes Text(const std::string& text)
{
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

Bytes List(const char* type, const std::vector<Bytes>& chunks, const char* id = "LIST")
{
    Bytes data(type, type + 4);
    for (const Bytes& c : chunks)
        data.insert(data.end(), c.begin(), c.end());
    return Chunk(id, data);
}

Bytes StreamHeader(const char* type, uint16_t language)
{
    Bytes data(56, 0);
    std::memcpy(data.data(), type, 4);
    data[14] = static_cast<uint8_t>(language);
    data[15] = static_cast<uint8_t>(language >> 8);
    return Chunk("strh", data);
}

Bytes Riff(const std::vector<Bytes>& chunks) { return List("AVI ", chunks, "RIFF"); }

TEST(AviHeaderWalk, InfoListInsideTheHeaderListOrAtTheTopLevel)
{
    const Bytes avih = Chunk("avih", Bytes(56, 0));
    const Bytes stream = List("strl", {StreamHeader("auds", 0x409), Chunk("strn", Text("odd"))});
    const Bytes inner = List("INFO", {Chunk("INAM", Text("inner!")), Chunk("IART", Text("x"))});
    const Bytes outer = List("INFO", {Chunk("INAM", Text("outer"))});
    const Bytes movi = List("movi", {Chunk("01wb", Bytes(7, 1))});
    struct Case {
        const char* what;
        Bytes file;
        const char* info;
    };
    Bytes brokenInfo = List("INFO", {Chunk("INAM", Text("cut"))});
    brokenInfo[16] = 0x7F;  // INAM claims more than its list holds
    const Case cases[] = {
        {"inside the header list, first in the file", Riff({List("hdrl", {avih, stream, inner}), movi, outer}),
         "INAM=inner! IART=x"},
        {"after the movie data", Riff({List("hdrl", {avih, stream}), movi, Chunk("idx1", Bytes(16, 0)), outer}),
         "INAM=outer"},
        {"before the header list", Riff({outer, List("hdrl", {avih, stream}), movi}), "INAM=outer"},
        {"none", Riff({List("hdrl", {avih, stream}), movi}), "none"},
        {"its chunks cannot be walked", Riff({List("hdrl", {avih, stream}), brokenInfo}), "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ("IAS1=0x409 ICAS=0", WalkTags(c.file));
        EXPECT_EQ(std::vector<Named>({{1, "odd"}}), Names(c.file));
        EXPECT_EQ(c.info, Info(c.file));
    }
}

// ---- Files the walk refuses, so that the scan reads them as before ----

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
size_t Find(const std::vector<uint8_t>& b, const char* fourCC, size_t from = 0)
{
    for (size_t i = from; i + 4 <= b.size(); ++i)
        if (std::memcmp(&b[i], fourCC, 4) == 0)
            return i;
    return std::string::npos;
}

TEST(AviHeaderWalk, RefusesWhatItCannotWalk)
{
    const std::vector<uint8_t> good = avi::BuildAvi(Movie(true, 0x407, {0x409, 0x407}));
    const size_t hdrl = Find(good, "hdrl") - 8;
    const size_t strl = Find(good, "strl") - 8;
    const size_t strh = Find(good, "strh");
    const size_t movi = Find(good, "movi") - 8;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto edit = [&](const char* what, auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({what, b});
    };
    cases.push_back({"empty", {}});
    cases.push_back({"shorter than a RIFF header", std::vector<uint8_t>(good.begin(), good.begin() + 11)});
    edit("not RIFF", [](auto& b) { std::memcpy(&b[0], "RIFX", 4); });
    edit("not AVI", [](auto& b) { std::memcpy(&b[8], "WAVE", 4); });
    cases.push_back({"cut inside the header list", std::vector<uint8_t>(good.begin(), good.begin() + strh + 30)});
    edit("header list past the RIFF", [&](auto& b) { PutLe32(b, 4, static_cast<uint32_t>(hdrl + 20)); });
    edit("stream list past the header list", [&](auto& b) { PutLe32(b, strl + 4, 0x100000); });
    edit("stream header too short", [&](auto& b) { PutLe32(b, strh + 4, 12); });
    edit("stream list without its header", [&](auto& b) { std::memcpy(&b[strh], "strX", 4); });
    edit("header list with a LIST too short for its type", [&](auto& b) { PutLe32(b, strl + 4, 2); });
    edit("header list larger than the walk reads",
         [&](auto& b) { PutLe32(b, hdrl + 4, AviHeaderWalk::kMaxHeaderListBytes + 8); });
    edit("no header list", [&](auto& b) { std::memcpy(&b[hdrl + 8], "hdrX", 4); });
    (void)movi;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ("", WalkTags(c.bytes));
    }

    // A file cut after its header list is walked as far as it goes.
    std::vector<uint8_t> cut(good.begin(), good.begin() + movi + 100);
    EXPECT_EQ("IAS1=0x409 IAS2=0x407 ICAS=2", WalkTags(cut));
    // So is one whose RIFF claims more than the file holds.
    std::vector<uint8_t> longer = good;
    PutLe32(longer, 4, Le32(longer, 4) + 1000000);
    EXPECT_EQ("IAS1=0x409 IAS2=0x407 ICAS=2", WalkTags(longer));
}

TEST(AviHeaderWalk, NeverReadsPastTheLengthAtAnyCut)
{
    avi::Movie movie = Movie(true, 0x407, {0x409, 0x407}, 5000);
    movie.info = {{"INAM", "title"}};
    movie.audio[0].name = "name";
    const std::vector<uint8_t> file = avi::BuildAvi(movie);
    for (size_t size = 0; size <= 12000 && size <= file.size(); ++size) {
        MemorySource memory{std::vector<uint8_t>(file.begin(), file.begin() + size)};
        AviHeaderWalk walk;
        if (walk.Read(memory.Source())) {
            walk.ReportAudioNames([](void*, int32_t, const uint8_t*, size_t) {}, nullptr);
            walk.ReportInfo(memory.Source(), [](void*, const char*, const uint8_t*, size_t) {}, nullptr);
        }
        ASSERT_EQ(0, memory.readsPastLength) << "cut at " << size;
    }
}

// ---- Files of real muxers ----

std::string RealFilesFolder()
{
    const char* build = std::getenv("QX_BUILD");
    return std::string(build ? build : "build") + "/real-muxers";
}

std::vector<uint8_t> RealFile(const char* name)
{
    std::ifstream in(RealFilesFolder() + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the file's stream headers lie: the offset of every "strh" the editor's
// walk finds, as the language words' offsets less 22.
std::vector<uint64_t> HeaderOffsets(std::vector<uint8_t>& bytes)
{
    qxtest::VectorByteFile file(bytes);
    avilng::AviHeaderLayout layout;
    std::vector<uint64_t> offsets;
    if (avilng::ReadAviHeaderLayout(file, &layout) != avilng::LayoutError::None)
        return offsets;
    if (layout.hasVideo)
        offsets.push_back(layout.video.offset - 22);
    for (const avilng::LanguageWord& w : layout.audio)
        offsets.push_back(w.offset - 22);
    return offsets;
}

// Each audio stream's ordinal, stream index, format and name, as
// "1@0 44100/2/16 tag 1 English".
std::vector<std::string> Streams(const std::vector<uint8_t>& file)
{
    MemorySource memory{file};
    AviHeaderWalk walk;
    std::vector<std::string> streams;
    if (!walk.Read(memory.Source()))
        return streams;
    walk.ReportAudioStreams(
        [](void* context, const AudioStreamFacts& f) {
            char text[80];
            std::snprintf(text, sizeof text, "%d@%llu %u/%u/%u tag %u lang 0x%x ", static_cast<int>(f.ordinal),
                          static_cast<unsigned long long>(f.streamNumber), f.sampleRate, f.channels,
                          f.bitsPerSample, f.formatTag, f.languageWord);
            static_cast<std::vector<std::string>*>(context)->push_back(
                text + std::string(reinterpret_cast<const char*>(f.name), f.nameLength));
        },
        &streams);
    EXPECT_EQ(0, memory.readsPastLength);
    return streams;
}

TEST(AviHeaderWalk, ReportsEveryAudioStreamsFormatInFileOrder)
{
    avi::Movie movie = Movie(true, 0, {0x409, 0, 0x407});
    movie.audio[0].sampleRate = 44100;
    movie.audio[0].channels = 2;
    movie.audio[0].bitsPerSample = 16;
    movie.audio[0].name = "English";
    movie.audio[2].sampleRate = 22050;
    EXPECT_EQ(std::vector<std::string>({"1@1 44100/2/16 tag 1 lang 0x409 English", "2@2 8000/1/8 tag 1 lang 0x0 ",
                                        "3@3 22050/1/8 tag 1 lang 0x407 "}),
              Streams(avi::BuildAvi(movie)));
    EXPECT_EQ(std::vector<std::string>({"1@0 8000/1/8 tag 1 lang 0x0 "}), Streams(avi::BuildAvi(Movie(false, 0, {0}))));
}

TEST(AviHeaderWalk, RealMuxersFiles)
{
    struct Case {
        const char* file;
        bool headersInTheFirst4096;
        std::vector<Named> names;
        const char* info;
        std::vector<std::string> streams;
    };
    std::vector<std::string> eight;
    for (int i = 1; i <= 8; ++i)
        eight.push_back(std::to_string(i) + "@" + std::to_string(i - 1) + " 8000/1/16 tag 1 lang 0x0 Track " +
                        std::to_string(i) + " at " + std::to_string(200 + 100 * i) + " Hz");
    const Case cases[] = {
        {"ffmpeg-video-three.avi", false,
         {{1, "English"}, {2, "Fran\xc3\xa7" "ais"}, {3, "Director's commentary"}},
         "IART=Debian's ffmpeg INAM=A Film Nobody Here Made ISFT=Lavf59.27.100",
         {"1@1 44100/2/16 tag 1 lang 0x0 English", "2@2 48000/1/16 tag 1 lang 0x0 Fran\xc3\xa7" "ais",
          "3@3 22050/2/16 tag 1 lang 0x0 Director's commentary"}},
        {"ffmpeg-audio-one.avi", true, {{1, "Only track"}}, "ISFT=Lavf59.27.100",
         {"1@0 44100/2/16 tag 1 lang 0x0 Only track"}},
        {"ffmpeg-audio-eight.avi", false,
         {{1, "Track 1 at 300 Hz"}, {2, "Track 2 at 400 Hz"}, {3, "Track 3 at 500 Hz"}, {4, "Track 4 at 600 Hz"},
          {5, "Track 5 at 700 Hz"}, {6, "Track 6 at 800 Hz"}, {7, "Track 7 at 900 Hz"}, {8, "Track 8 at 1000 Hz"}},
         "ISFT=Lavf59.27.100", eight},
        {"gst-avimux-three.avi", true, {}, "none",
         {"1@0 44100/2/16 tag 1 lang 0x0 ", "2@1 48000/1/16 tag 1 lang 0x0 ", "3@2 22050/2/16 tag 1 lang 0x0 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> bytes = RealFile(c.file);
        ASSERT_FALSE(bytes.empty()) << "missing: " << RealFilesFolder() << "/" << c.file
                                    << " (tools/real-muxer-files.sh makes it)";
        std::vector<uint64_t> offsets = HeaderOffsets(bytes);
        ASSERT_FALSE(offsets.empty());
        bool inHead = true;
        for (uint64_t at : offsets) {
            std::printf("%s: stream header at 0x%llx\n", c.file, static_cast<unsigned long long>(at));
            inHead = inHead && at + 24 <= 4096;
        }
        EXPECT_EQ(c.headersInTheFirst4096, inHead);
        EXPECT_EQ(c.names, Names(bytes));
        EXPECT_EQ(c.info, Info(bytes));
        EXPECT_EQ(c.streams, Streams(bytes));

        // The muxers write language 0; the editor sets languages, and the walk
        // reads them back where the scan does, and also where it does not.
        EXPECT_EQ("ICAS=0", WalkTags(bytes));
        qxtest::VectorByteFile file(bytes);
        avilng::AviHeaderLayout layout;
        ASSERT_EQ(avilng::LayoutError::None, avilng::ReadAviHeaderLayout(file, &layout));
        const size_t audio = layout.audio.size();
        std::vector<uint32_t> ids;
        std::string expected;
        for (size_t i = 0; i < audio; ++i) {
            ids.push_back(0x401 + static_cast<uint32_t>(i));
            char item[40];
            std::snprintf(item, sizeof item, "IAS%u=0x%x ", static_cast<unsigned>(i + 1), ids[i]);
            expected += item;
        }
        // The video header takes the second track's language: the default.
        ASSERT_EQ(avilng::PatchStatus::Patched, avilng::PatchAviLanguages(file, audio > 1 ? ids[1] : 0, ids).status);
        expected += "ICAS=" + std::string(layout.hasVideo && audio > 1 ? "2" : "0");
        EXPECT_EQ(expected, WalkTags(bytes));
        if (c.headersInTheFirst4096)
            EXPECT_EQ(WalkTags(bytes), ScanTags(bytes));
        else
            EXPECT_NE(WalkTags(bytes), ScanTags(bytes));  // the scan misses some
    }
}

}  // namespace
