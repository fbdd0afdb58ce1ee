#include "tools/qxavilng/AviLanguagePatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/parse/StreamHeaderScan.h"
#include "tools/avi/AviWriter.h"
#include "tools/avi/RiffWriter.h"

namespace {

using avilng::LayoutError;
using avilng::PatchStatus;

// A file in memory that records what the patch does to it. Its reported size
// may exceed the bytes it holds, standing for a large file whose movie data a
// patch must never read.
class MemoryFile : public avilng::ByteFile {
public:
    explicit MemoryFile(std::vector<uint8_t> bytes) : data(std::move(bytes)), reportedSize(data.size()) {}

    bool Size(uint64_t* size) override
    {
        if (sizeUnknown)
            return false;
        *size = reportedSize;
        return true;
    }

    bool ReadAt(uint64_t offset, void* buffer, size_t bytes) override
    {
        reads.push_back({offset, bytes});
        if (failReads || offset > data.size() || bytes > data.size() - offset) {
            if (offset + bytes > reportedSize)
                ++readsPastEnd;
            else
                ++readsPastHeld;
            return false;
        }
        std::memcpy(buffer, data.data() + offset, bytes);
        return true;
    }

    bool WriteAt(uint64_t offset, const void* bytes, size_t size) override
    {
        size_t index = writes.size();
        writes.push_back({offset, size});
        if (index >= failWritesFrom && index < failWritesUntil)
            return false;
        if (offset > data.size() || size > data.size() - offset) {
            ++writesPastHeld;
            return false;
        }
        std::memcpy(data.data() + offset, bytes, size);
        return true;
    }

    struct Access {
        uint64_t offset;
        size_t size;
    };

    std::vector<uint8_t> data;
    uint64_t reportedSize;
    bool sizeUnknown = false;
    bool failReads = false;
    size_t failWritesFrom = SIZE_MAX;
    size_t failWritesUntil = SIZE_MAX;
    std::vector<Access> reads;
    std::vector<Access> writes;
    int readsPastEnd = 0;
    int readsPastHeld = 0;
    int writesPastHeld = 0;
};

void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct Stream {
    const char* type;
    uint16_t language;
};

// A stream header chunk of 'size' data bytes: type, handler, flags, priority,
// language, the rest zero.
void PutStreamHeader(avi::RiffWriter& w, const Stream& s, size_t size = 56)
{
    size_t strh = w.BeginChunk("strh");
    std::vector<uint8_t> data(size, 0);
    std::memcpy(data.data(), s.type, std::min<size_t>(4, size));
    if (size >= 16) {
        data[14] = static_cast<uint8_t>(s.language & 0xFF);
        data[15] = static_cast<uint8_t>(s.language >> 8);
    }
    w.Bytes(data.data(), data.size());
    w.EndChunk(strh);
}

void PutChunk(avi::RiffWriter& w, const char* id, size_t size)
{
    size_t chunk = w.BeginChunk(id);
    w.Zeros(size);
    w.EndChunk(chunk);
}

void PutStreamList(avi::RiffWriter& w, const Stream& s)
{
    size_t strl = w.BeginList("LIST", "strl");
    PutStreamHeader(w, s);
    PutChunk(w, "strf", 18);
    w.EndChunk(strl);
}

// What may stand around the stream lists of a hand-made file.
struct Shape {
    std::function<void(avi::RiffWriter&)> beforeHeaders;   // top level, before LIST hdrl
    std::function<void(avi::RiffWriter&)> insideHeaders;   // in hdrl, after the stream lists
    size_t movieBytes = 101;                               // odd: a padded chunk
};

std::vector<uint8_t> HandMadeAvi(const std::vector<Stream>& streams, const Shape& shape = Shape())
{
    avi::RiffWriter w;
    size_t riff = w.BeginList("RIFF", "AVI ");
    if (shape.beforeHeaders)
        shape.beforeHeaders(w);
    size_t hdrl = w.BeginList("LIST", "hdrl");
    PutChunk(w, "avih", 56);
    for (const Stream& s : streams)
        PutStreamList(w, s);
    if (shape.insideHeaders)
        shape.insideHeaders(w);
    w.EndChunk(hdrl);
    size_t movi = w.BeginList("LIST", "movi");
    PutChunk(w, "00dc", shape.movieBytes);
    w.EndChunk(movi);
    PutChunk(w, "idx1", 16);
    w.EndChunk(riff);
    return w.Data();
}

// Offset of the movie data: the first byte after "LIST" size "movi".
size_t MovieDataOffset(const std::vector<uint8_t>& bytes)
{
    for (size_t k = 0; k + 12 <= bytes.size(); ++k)
        if (std::memcmp(bytes.data() + k, "LIST", 4) == 0 && std::memcmp(bytes.data() + k + 8, "movi", 4) == 0)
            return k + 12;
    return bytes.size();
}

const std::vector<Stream> kVideoAndTwoAudio = {{"vids", 0x409}, {"auds", 0x409}, {"auds", 0x407}};

// The language words the test expects, found by the test's own byte search for
// "strh" (hand-made and written files carry that text nowhere else).
struct ExpectedWord {
    size_t offset;
    std::string type;
};

std::vector<ExpectedWord> StreamHeaderWords(const std::vector<uint8_t>& bytes)
{
    std::vector<ExpectedWord> words;
    for (size_t k = 0; k + 24 <= bytes.size(); ++k)
        if (std::memcmp(bytes.data() + k, "strh", 4) == 0)
            words.push_back({k + 22, std::string(reinterpret_cast<const char*>(bytes.data() + k + 8), 4)});
    return words;
}

// The file after a patch differs from the one before exactly in the language
// words that change: the i-th audio word becomes trackIds[i], the first video
// word the default, every other byte stays.
void ExpectExactPatch(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, uint32_t defaultId,
                      const std::vector<uint32_t>& trackIds)
{
    ASSERT_EQ(before.size(), after.size());
    std::vector<uint8_t> expected = before;
    size_t audio = 0;
    bool videoSeen = false;
    for (const ExpectedWord& word : StreamHeaderWords(before)) {
        uint32_t value;
        if (word.type == "auds") {
            ASSERT_LT(audio, trackIds.size());
            value = trackIds[audio++];
        } else if (word.type == "vids" && !videoSeen) {
            videoSeen = true;
            value = defaultId;
        } else {
            continue;
        }
        expected[word.offset] = static_cast<uint8_t>(value & 0xFF);
        expected[word.offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
    EXPECT_EQ(trackIds.size(), audio);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i], after[i]) << "byte " << i;
}

TEST(AviLanguagePatch, PatchesExactlyTheLanguageWords)
{
    const std::vector<uint8_t> original = HandMadeAvi(kVideoAndTwoAudio);
    MemoryFile file(original);
    avilng::PatchResult result = avilng::PatchAviLanguages(file, 1036, {1031, 1036});
    ASSERT_EQ(PatchStatus::Patched, result.status);
    ExpectExactPatch(original, file.data, 1036, {1031, 1036});
    EXPECT_EQ(3u, result.wordsWritten);   // all three words change
    for (const MemoryFile::Access& write : file.writes)
        EXPECT_EQ(2u, write.size);
    ASSERT_EQ(2u, result.before.audio.size());
    EXPECT_EQ(0x409, result.before.audio[0].value);
    EXPECT_EQ(0x407, result.before.audio[1].value);
    EXPECT_EQ(0x409, result.before.video.value);
}

TEST(AviLanguagePatch, WritesOnlyWordsThatChange)
{
    const std::vector<uint8_t> original = HandMadeAvi(kVideoAndTwoAudio);
    MemoryFile same(original);
    avilng::PatchResult result = avilng::PatchAviLanguages(same, 0x409, {0x409, 0x407});
    EXPECT_EQ(PatchStatus::Patched, result.status);
    EXPECT_EQ(0u, result.wordsWritten);
    EXPECT_TRUE(same.writes.empty());
    EXPECT_EQ(original, same.data);

    MemoryFile one(original);
    result = avilng::PatchAviLanguages(one, 0x409, {0x409, 0x40C});
    EXPECT_EQ(1u, one.writes.size());
    ExpectExactPatch(original, one.data, 0x409, {0x409, 0x40C});
}

TEST(AviLanguagePatch, TakesTheLow16BitsOfEachIdentifier)
{
    const std::vector<uint8_t> original = HandMadeAvi(kVideoAndTwoAudio);
    MemoryFile file(original);
    // 0x10407: German with phone-book sorting.
    ASSERT_EQ(PatchStatus::Patched, avilng::PatchAviLanguages(file, 0x10407, {0xFFFF040Cu, 0x20000}).status);
    ExpectExactPatch(original, file.data, 0x0407, {0x040C, 0});
}

// 0x3FF is what a track name that matched no language gets: stored as no
// language, in the video header too, whatever the sublanguage bits say.
TEST(AviLanguagePatch, NoLanguageMatchedIsStoredAsNoLanguage)
{
    const uint32_t ids[] = {0x3FF, 0x7FF, 0xFFFF, 0xFFFFFFFFu, 0x103FF};
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(0u, avilng::LanguageWordOf(id));
    }
    for (uint32_t id : {0x0u, 0x9u, 0x3FEu, 0x409u, 0x7C04u})
        EXPECT_EQ(id, avilng::LanguageWordOf(id)) << id;
    const std::vector<uint8_t> original = HandMadeAvi(kVideoAndTwoAudio);
    MemoryFile file(original);
    ASSERT_EQ(PatchStatus::Patched, avilng::PatchAviLanguages(file, 0x3FF, {0x3FF, 0x40C}).status);
    ExpectExactPatch(original, file.data, 0, {0, 0x40C});
}

TEST(AviLanguagePatch, WithoutVideoOnlyTheAudioWordsChange)
{
    const std::vector<uint8_t> original = HandMadeAvi({{"auds", 0x409}, {"auds", 0x407}});
    MemoryFile file(original);
    avilng::PatchResult result = avilng::PatchAviLanguages(file, 1036, {1036, 9});
    ASSERT_EQ(PatchStatus::Patched, result.status);
    EXPECT_FALSE(result.before.hasVideo);
    ExpectExactPatch(original, file.data, 0, {1036, 9});
}

TEST(AviLanguagePatch, LayoutsThatArePatched)
{
    struct LayoutCase {
        const char* what;
        std::vector<Stream> streams;
        Shape shape;
        std::vector<uint32_t> trackIds;
    };
    const LayoutCase cases[] = {
        {"other stream types are passed over", {{"txts", 1}, {"auds", 2}, {"mids", 3}, {"vids", 4}, {"auds", 5}},
         Shape(), {1031, 1036}},
        {"only the first video header takes the default", {{"vids", 1}, {"auds", 2}, {"vids", 3}}, Shape(), {9}},
        {"chunks before the header list are skipped",
         {{"vids", 1}, {"auds", 2}},
         {[](avi::RiffWriter& w) { PutChunk(w, "JUNK", 3001); }, nullptr, 101},
         {9}},
        {"odd chunks and other lists inside the header list",
         {{"auds", 2}},
         {nullptr,
          [](avi::RiffWriter& w) {
              PutChunk(w, "strn", 7);
              size_t odml = w.BeginList("LIST", "odml");
              PutChunk(w, "dmlh", 248);
              w.EndChunk(odml);
              PutChunk(w, "JUNK", 1);
          },
          101},
         {9}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> original = HandMadeAvi(c.streams, c.shape);
        MemoryFile file(original);
        ASSERT_EQ(PatchStatus::Patched, avilng::PatchAviLanguages(file, 1033, c.trackIds).status);
        ExpectExactPatch(original, file.data, 1033, c.trackIds);
    }
}

TEST(AviLanguagePatch, StreamListWithOddChunksAroundItsHeader)
{
    avi::RiffWriter w;
    size_t riff = w.BeginList("RIFF", "AVI ");
    size_t hdrl = w.BeginList("LIST", "hdrl");
    PutChunk(w, "avih", 56);
    size_t strl = w.BeginList("LIST", "strl");
    PutChunk(w, "JUNK", 5);   // padded to 6
    PutStreamHeader(w, {"auds", 0x409});
    PutChunk(w, "strf", 17);
    size_t nested = w.BeginList("LIST", "abcd");
    PutChunk(w, "zzzz", 3);
    w.EndChunk(nested);
    w.EndChunk(strl);
    w.EndChunk(hdrl);
    w.EndChunk(riff);
    const std::vector<uint8_t> original = w.Data();

    MemoryFile file(original);
    ASSERT_EQ(PatchStatus::Patched, avilng::PatchAviLanguages(file, 0, {1031}).status);
    ExpectExactPatch(original, file.data, 0, {1031});
}

TEST(AviLanguagePatch, LastChunkOfAListWithoutItsPadByte)
{
    // The header list's size covers its last, odd chunk but not that chunk's
    // pad byte; the pad of the list itself follows at the top level.
    avi::RiffWriter w;
    size_t riff = w.BeginList("RIFF", "AVI ");
    size_t hdrl = w.BeginList("LIST", "hdrl");
    PutStreamList(w, {"auds", 0x409});
    size_t strn = w.BeginChunk("strn");
    w.Zeros(5);
    std::vector<uint8_t>& bytes = w.Data();
    SetU32(bytes, strn + 4, 5);
    SetU32(bytes, hdrl + 4, static_cast<uint32_t>(bytes.size() - hdrl - 8));
    w.U8(0);   // the hdrl list's own pad
    w.EndChunk(riff);
    const std::vector<uint8_t> original = w.Data();

    MemoryFile file(original);
    ASSERT_EQ(PatchStatus::Patched, avilng::PatchAviLanguages(file, 0, {1031}).status);
    ExpectExactPatch(original, file.data, 0, {1031});
}

TEST(AviLanguagePatch, RiffShorterThanTheFileIsPatched)
{
    // Bytes after the RIFF chunk (an OpenDML extension, or trailing bytes).
    std::vector<uint8_t> original = HandMadeAvi(kVideoAndTwoAudio);
    original.insert(original.end(), {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', 'X', 1, 2, 3});
    MemoryFile file(original);
    ASSERT_EQ(PatchStatus::Patched, avilng::PatchAviLanguages(file, 1, {2, 3}).status);
    ExpectExactPatch(original, file.data, 1, {2, 3});
}

struct RefusalCase {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    std::vector<uint32_t> trackIds;
    PatchStatus status;
    LayoutError layoutError;
};

std::vector<uint8_t> WithU32(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    SetU32(bytes, at, value);
    return bytes;
}

// Offsets in HandMadeAvi(kVideoAndTwoAudio): RIFF header 12 bytes, then LIST
// hdrl at 12 (its size at 16), avih at 24 (64 bytes), the first LIST strl at
// 88 (its size at 92).
const size_t kHdrlSize = 16;
const size_t kAvihSize = 28;
const size_t kFirstStrlSize = 92;

std::vector<uint8_t> HeaderListWith(const std::function<void(avi::RiffWriter&)>& inside)
{
    Shape shape;
    shape.insideHeaders = inside;
    return HandMadeAvi(kVideoAndTwoAudio, shape);
}

const RefusalCase kRefusals[] = {
    {"empty file", [] { return std::vector<uint8_t>(); }, {1, 2}, PatchStatus::BadLayout, LayoutError::NotRiff},
    {"shorter than a RIFF header",
     [] { return std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I'}; },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::NotRiff},
    {"big-endian RIFX",
     [] {
         std::vector<uint8_t> b = HandMadeAvi(kVideoAndTwoAudio);
         std::memcpy(b.data(), "RIFX", 4);
         return b;
     },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::NotRiff},
    {"a WAVE file",
     [] {
         std::vector<uint8_t> b = HandMadeAvi(kVideoAndTwoAudio);
         std::memcpy(b.data() + 8, "WAVE", 4);
         return b;
     },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::NotAvi},
    {"RIFF size past the end of the file",
     [] {
         std::vector<uint8_t> b = HandMadeAvi(kVideoAndTwoAudio);
         return WithU32(b, 4, static_cast<uint32_t>(b.size() - 8 + 2));
     },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::RiffPastEnd},
    {"truncated file",
     [] {
         std::vector<uint8_t> b = HandMadeAvi(kVideoAndTwoAudio);
         b.resize(b.size() - 1);
         return b;
     },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::RiffPastEnd},
    {"RIFF size 0xFFFFFFFF",
     [] { return WithU32(HandMadeAvi(kVideoAndTwoAudio), 4, 0xFFFFFFFFu); },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::RiffPastEnd},
    {"RIFF too short for its form type",
     [] { return WithU32(HandMadeAvi(kVideoAndTwoAudio), 4, 3); },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::ListTooShort},
    {"header list past the RIFF",
     [] {
         std::vector<uint8_t> b = HandMadeAvi(kVideoAndTwoAudio);
         return WithU32(b, kHdrlSize, static_cast<uint32_t>(b.size()));
     },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::ChunkPastEnd},
    {"chunk size 0xFFFFFFFF",
     [] { return WithU32(HandMadeAvi(kVideoAndTwoAudio), kAvihSize, 0xFFFFFFFFu); },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::ChunkPastEnd},
    {"chunk size 0xFFFFFFF8 (wraps a 32-bit offset)",
     [] { return WithU32(HandMadeAvi(kVideoAndTwoAudio), kAvihSize, 0xFFFFFFF8u); },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::ChunkPastEnd},
    {"stream list past the header list",
     [] { return WithU32(HandMadeAvi(kVideoAndTwoAudio), kFirstStrlSize, 4000); },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::ChunkPastEnd},
    {"header list ends inside a chunk header",
     [] { return HeaderListWith([](avi::RiffWriter& w) { w.Zeros(5); }); },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::TruncatedChunk},
    {"LIST too short for its list type",
     [] {
         return HeaderListWith([](avi::RiffWriter& w) {
             w.FourCC("LIST");
             w.U32(2);
             w.Zeros(2);
         });
     },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::ListTooShort},
    {"stream list without a stream header",
     [] {
         return HeaderListWith([](avi::RiffWriter& w) {
             size_t strl = w.BeginList("LIST", "strl");
             PutChunk(w, "strf", 18);
             w.EndChunk(strl);
         });
     },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::StreamListWithoutHeader},
    {"stream header one list too deep",
     [] {
         return HeaderListWith([](avi::RiffWriter& w) {
             size_t strl = w.BeginList("LIST", "strl");
             size_t inner = w.BeginList("LIST", "strl");
             PutStreamHeader(w, {"auds", 1});
             w.EndChunk(inner);
             w.EndChunk(strl);
         });
     },
     {1, 2, 3},
     PatchStatus::BadLayout,
     LayoutError::StreamListWithoutHeader},
    {"stream header too short for its language word",
     [] {
         return HeaderListWith([](avi::RiffWriter& w) {
             size_t strl = w.BeginList("LIST", "strl");
             PutStreamHeader(w, {"auds", 1}, 15);
             w.EndChunk(strl);
         });
     },
     {1, 2, 3},
     PatchStatus::BadLayout,
     LayoutError::StreamHeaderTooShort},
    {"movie data before the header list",
     [] {
         Shape shape;
         shape.beforeHeaders = [](avi::RiffWriter& w) {
             size_t movi = w.BeginList("LIST", "movi");
             w.EndChunk(movi);
         };
         return HandMadeAvi(kVideoAndTwoAudio, shape);
     },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::NoHeaderList},
    {"no header list at all",
     [] {
         avi::RiffWriter w;
         size_t riff = w.BeginList("RIFF", "AVI ");
         PutChunk(w, "JUNK", 100);
         w.EndChunk(riff);
         return w.Data();
     },
     {1, 2},
     PatchStatus::BadLayout,
     LayoutError::NoHeaderList},
    {"no audio stream",
     [] { return HandMadeAvi({{"vids", 0x409}}); },
     {},
     PatchStatus::NoAudio,
     LayoutError::None},
    {"fewer identifiers than audio streams",
     [] { return HandMadeAvi(kVideoAndTwoAudio); },
     {1031},
     PatchStatus::CountMismatch,
     LayoutError::None},
    {"more identifiers than audio streams",
     [] { return HandMadeAvi(kVideoAndTwoAudio); },
     {1031, 1036, 9},
     PatchStatus::CountMismatch,
     LayoutError::None},
    {"no identifiers",
     [] { return HandMadeAvi(kVideoAndTwoAudio); },
     {},
     PatchStatus::CountMismatch,
     LayoutError::None},
};

TEST(AviLanguagePatch, RefusalsLeaveTheFileAsItWas)
{
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> original = c.bytes();
        MemoryFile file(original);
        avilng::PatchResult result = avilng::PatchAviLanguages(file, 1033, c.trackIds);
        EXPECT_EQ(c.status, result.status);
        EXPECT_EQ(c.layoutError, result.layoutError) << avilng::DescribeLayoutError(result.layoutError);
        EXPECT_TRUE(file.writes.empty());
        EXPECT_EQ(original, file.data);
        EXPECT_EQ(0, file.readsPastEnd);
    }
}

TEST(AviLanguagePatch, EveryCutOfAFileIsRefusedWithoutReadingPastItsEnd)
{
    // Each prefix of a valid file, with the RIFF size left as it was, then
    // with the RIFF size made to fit the prefix: a truncation anywhere inside a
    // chunk header or a size field.
    const std::vector<uint8_t> whole = HandMadeAvi(kVideoAndTwoAudio);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        for (bool fitRiff : {false, true}) {
            SCOPED_TRACE("cut " + std::to_string(cut) + (fitRiff ? ", RIFF size fitted" : ""));
            std::vector<uint8_t> bytes(whole.begin(), whole.begin() + cut);
            if (fitRiff && cut >= 12)
                SetU32(bytes, 4, static_cast<uint32_t>(cut - 8));
            const std::vector<uint8_t> original = bytes;
            MemoryFile file(bytes);
            avilng::PatchResult result = avilng::PatchAviLanguages(file, 1033, {1, 2});
            EXPECT_EQ(0, file.readsPastEnd);
            EXPECT_EQ(0, file.readsPastHeld);
            if (result.status == PatchStatus::Patched) {
                // Only a cut after the header list, with the RIFF fitted, still has all headers.
                EXPECT_TRUE(fitRiff);
                EXPECT_GE(cut, MovieDataOffset(whole) - 12);
                ExpectExactPatch(original, file.data, 1033, {1, 2});
            } else {
                EXPECT_TRUE(file.writes.empty());
                EXPECT_EQ(original, file.data);
            }
        }
    }
}

TEST(AviLanguagePatch, ReadAndWriteFailures)
{
    const std::vector<uint8_t> original = HandMadeAvi(kVideoAndTwoAudio);

    MemoryFile unreadable(original);
    unreadable.failReads = true;
    avilng::PatchResult result = avilng::PatchAviLanguages(unreadable, 1, {2, 3});
    EXPECT_EQ(PatchStatus::BadLayout, result.status);
    EXPECT_EQ(LayoutError::ReadFailed, result.layoutError);
    EXPECT_TRUE(unreadable.writes.empty());

    MemoryFile sizeless(original);
    sizeless.sizeUnknown = true;
    result = avilng::PatchAviLanguages(sizeless, 1, {2, 3});
    EXPECT_EQ(LayoutError::ReadFailed, result.layoutError);
    EXPECT_TRUE(sizeless.writes.empty());

    // The second of three writes fails: the first word is put back.
    MemoryFile secondFails(original);
    secondFails.failWritesFrom = 1;
    secondFails.failWritesUntil = 2;
    result = avilng::PatchAviLanguages(secondFails, 1, {2, 3});
    EXPECT_EQ(PatchStatus::WriteFailed, result.status);
    EXPECT_EQ(original, secondFails.data);
    EXPECT_EQ(4u, secondFails.writes.size());

    // Every write after the first fails: the first word cannot be put back.
    MemoryFile stuck(original);
    stuck.failWritesFrom = 1;
    result = avilng::PatchAviLanguages(stuck, 1, {2, 3});
    EXPECT_EQ(PatchStatus::RestoreFailed, result.status);
    EXPECT_NE(original, stuck.data);
}

avi::Movie FourTrackMovie(double seconds)
{
    avi::Movie movie;
    movie.seconds = seconds;
    movie.hasVideo = true;
    movie.video.language = 0x409;
    const uint16_t languages[] = {0x409, 0x407, 0x40C, 0x410};
    for (uint16_t language : languages) {
        avi::AudioTrack track;
        track.language = language;
        track.name = "track";
        movie.audio.push_back(track);
    }
    return movie;
}

TEST(AviLanguagePatch, ReadsNothingOfTheMovieData)
{
    const std::vector<uint8_t> original = avi::BuildAvi(FourTrackMovie(4));
    ASSERT_FALSE(original.empty());
    const size_t movieData = MovieDataOffset(original);
    ASSERT_LT(movieData, original.size());

    MemoryFile file(original);
    ASSERT_EQ(PatchStatus::Patched, avilng::PatchAviLanguages(file, 1040, {1040, 1036, 1031, 1033}).status);
    for (const MemoryFile::Access& read : file.reads)
        EXPECT_LE(read.offset + read.size, movieData) << "read at " << read.offset;
    ExpectExactPatch(original, file.data, 1040, {1040, 1036, 1031, 1033});
}

TEST(AviLanguagePatch, HugeFileIsPatchedFromItsHeadersAlone)
{
    // A file of almost 4 GiB of which only the headers exist: the RIFF and
    // its movie list claim the rest, and any read of it would fail.
    std::vector<uint8_t> headers = HandMadeAvi(kVideoAndTwoAudio, {nullptr, nullptr, 0});
    const size_t movi = MovieDataOffset(headers) - 12;
    headers.resize(movi + 12);
    const uint64_t size = 0xFFFFFFF0u;
    SetU32(headers, 4, static_cast<uint32_t>(size - 8));
    SetU32(headers, movi + 4, static_cast<uint32_t>(size - movi - 8));

    MemoryFile file(headers);
    file.reportedSize = size;
    ASSERT_EQ(PatchStatus::Patched, avilng::PatchAviLanguages(file, 7, {8, 9}).status);
    EXPECT_EQ(0, file.readsPastHeld);
    EXPECT_EQ(0, file.writesPastHeld);
    ExpectExactPatch(headers, file.data, 7, {8, 9});
}

void CollectLanguage(void* context, int32_t ordinal, uint16_t language)
{
    static_cast<std::vector<std::pair<int32_t, uint16_t>>*>(context)->push_back({ordinal, language});
}

TEST(AviLanguagePatch, TheSwitcherReadsBackWhatWasSaved)
{
    // What the save prompt hands over for four tracks: the switcher's
    // stream-header scan then finds the same languages and default track.
    // Tracks named "Audio Track n" on the page got 0x3FF: the scan finds no
    // language for them, so the switcher names them as before the save.
    struct ReadBackCase {
        uint32_t defaultId;
        std::vector<uint32_t> trackIds;
        std::vector<std::pair<int32_t, uint16_t>> found;
        int32_t defaultOrdinal;
    };
    const ReadBackCase cases[] = {
        {1031, {1036, 9, 1031, 1040}, {{1, 1036}, {2, 9}, {3, 1031}, {4, 1040}}, 3},
        {0x3FF, {0x3FF, 1036, 0x3FF, 1040}, {{2, 1036}, {4, 1040}}, 0},
    };
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(c.defaultId);
        std::vector<uint8_t> bytes = avi::BuildAvi(FourTrackMovie(1));
        ASSERT_FALSE(bytes.empty());
        MemoryFile file(bytes);
        ASSERT_EQ(PatchStatus::Patched, avilng::PatchAviLanguages(file, c.defaultId, c.trackIds).status);

        std::vector<std::pair<int32_t, uint16_t>> found;
        size_t span = std::min<size_t>(4096, file.data.size());
        int32_t defaultOrdinal = ScanStreamHeaders(file.data.data(), span, CollectLanguage, &found);
        EXPECT_EQ(c.found, found);
        EXPECT_EQ(c.defaultOrdinal, defaultOrdinal);
    }
}

}  // namespace
