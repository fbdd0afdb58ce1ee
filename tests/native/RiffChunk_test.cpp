// The chunk layer that the module's header walk, the tag editor, the test
// movies' writer and the tests' own RIFF walk share: what it makes of a chunk
// header at a position, and that the module's reader and the editor, both on
// top of it, agree on every file they both accept, however it is damaged.
#include "catalogue/parse/AviHeaderWalk.h"
#include "catalogue/parse/RiffChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/kit/VectorByteFile.h"
#include "tools/avi/AviWriter.h"
#include "tools/avi/RiffWriter.h"
#include "tools/qxavilng/AviLanguagePatch.h"

namespace {

// Reads from a vector, counting reads that go past a bound.
struct BoundedReader {
    const std::vector<uint8_t>& bytes;
    uint64_t bound;
    int pastBound = 0;
    bool operator()(uint64_t at, uint32_t length, uint8_t* buffer)
    {
        if (at > bound || length > bound - at) {
            ++pastBound;
            return false;
        }
        std::memcpy(buffer, bytes.data() + at, length);
        return true;
    }
};

std::vector<uint8_t> Chunk(const char* id, uint32_t size, const char* listType = nullptr, size_t dataBytes = 0)
{
    const size_t typeBytes = listType ? riff::kListTypeBytes : 0;
    std::vector<uint8_t> bytes(riff::kChunkHeaderBytes + typeBytes + dataBytes);
    riff::WriteChunkHeader(bytes.data(), id, size);
    if (listType)
        std::memcpy(bytes.data() + riff::kChunkHeaderBytes, listType, typeBytes);
    return bytes;
}

TEST(RiffChunk, AHeaderAtAPositionBoundedByItsParent)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint64_t end;  // of the parent
        riff::ChunkError error;
        bool isList;
        uint64_t next;
    };
    const Case cases[] = {
        {"plain chunk", Chunk("strh", 4, nullptr, 4), 12, riff::ChunkError::None, false, 12},
        {"odd size, pad byte counted", Chunk("strn", 3, nullptr, 4), 12, riff::ChunkError::None, false, 12},
        {"list with its type", Chunk("LIST", 4, "hdrl"), 12, riff::ChunkError::None, true, 12},
        {"nothing left", Chunk("strh", 0), 0, riff::ChunkError::End, false, 0},
        {"less than a header left", Chunk("strh", 0), 7, riff::ChunkError::Truncated, false, 0},
        {"size past the parent", Chunk("strh", 5, nullptr, 4), 12, riff::ChunkError::PastEnd, false, 14},
        {"list past the parent keeps its type", Chunk("LIST", 40, "movi"), 12, riff::ChunkError::PastEnd, true, 48},
        {"list too short for a type", Chunk("LIST", 2, nullptr, 2), 10, riff::ChunkError::ListTooShort, false, 10},
        {"size near 4 GiB", Chunk("JUNK", 0xFFFFFFFFu, nullptr, 4), 12, riff::ChunkError::PastEnd, false,
         8 + 0xFFFFFFFFull + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoundedReader read{c.bytes, c.end};
        riff::FileChunk chunk;
        EXPECT_EQ(static_cast<int>(c.error), static_cast<int>(riff::ReadChunkAt(read, 0, c.end, &chunk)));
        EXPECT_EQ(0, read.pastBound) << "read past the parent";
        if (c.error == riff::ChunkError::End || c.error == riff::ChunkError::Truncated)
            continue;
        EXPECT_EQ(std::string(c.bytes.begin(), c.bytes.begin() + 4), std::string(chunk.id, chunk.id + 4));
        EXPECT_EQ(c.isList, chunk.isList);
        EXPECT_EQ(c.next, chunk.Next());
    }

    std::vector<uint8_t> unreadable = Chunk("strh", 0);
    auto refuse = [](uint64_t, uint32_t, uint8_t*) { return false; };
    riff::FileChunk chunk;
    EXPECT_EQ(static_cast<int>(riff::ChunkError::ReadFailed),
              static_cast<int>(riff::ReadChunkAt(refuse, 0, unreadable.size(), &chunk)));
}

// What the writer nests, the readers find: in memory and in a file, a list's
// children one after another, a child by its code.
TEST(RiffChunk, WhatTheWriterNestsTheReadersFind)
{
    avi::RiffWriter w;
    size_t form = w.BeginList("RIFF", "AVI ");
    size_t list = w.BeginList("LIST", "hdrl");
    size_t odd = w.BeginChunk("strn");
    w.Bytes(reinterpret_cast<const uint8_t*>("abc"), 3);
    w.EndChunk(odd);
    size_t header = w.BeginChunk("strh");
    w.Zeros(16);
    w.EndChunk(header);
    w.EndChunk(list);
    w.EndChunk(form);
    const std::vector<uint8_t>& bytes = w.Data();
    ASSERT_TRUE(riff::IsAviForm(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes.size() - 8, riff::ReadLe32(bytes.data() + 4));

    riff::SpanChunks top(bytes.data() + riff::kFormHeaderBytes, bytes.size() - riff::kFormHeaderBytes);
    riff::SpanChunk hdrl;
    ASSERT_TRUE(top.Next(&hdrl));
    EXPECT_TRUE(hdrl.IsList("hdrl"));
    riff::SpanChunk found;
    ASSERT_TRUE(riff::FindChild(hdrl, "strh", &found));
    EXPECT_EQ(16u, found.size);
    EXPECT_EQ(bytes.data() + 12 + 12 + 12 + 8, found.data) << "after strn's pad byte";
    EXPECT_FALSE(riff::FindChild(hdrl, "strf", &found));
    EXPECT_FALSE(top.Next(&hdrl));
    EXPECT_FALSE(top.Broken());

    BoundedReader read{bytes, bytes.size()};
    riff::FileChunks<BoundedReader> children(read, 12 + 12, bytes.size());
    std::vector<std::string> codes;
    riff::FileChunk chunk;
    riff::ChunkError error;
    while (children.Next(&chunk, &error))
        codes.push_back(std::string(chunk.id, chunk.id + 4));
    EXPECT_EQ(static_cast<int>(riff::ChunkError::None), static_cast<int>(error));
    EXPECT_EQ((std::vector<std::string>{"strn", "strh"}), codes);
}

void CollectLanguage(void* context, int32_t ordinal, uint16_t language)
{
    static_cast<std::vector<std::pair<int32_t, uint16_t>>*>(context)->push_back({ordinal, language});
}

struct MemorySource {
    const std::vector<uint8_t>& bytes;
    static bool Read(void* context, uint64_t position, uint32_t length, uint8_t* buffer)
    {
        const std::vector<uint8_t>& bytes = static_cast<MemorySource*>(context)->bytes;
        if (position > bytes.size() || length > bytes.size() - position)
            return false;
        std::memcpy(buffer, bytes.data() + position, length);
        return true;
    }
};

// The audio languages as the module reads them, or false when it refuses the file.
bool ModuleLanguages(const std::vector<uint8_t>& bytes, std::vector<std::pair<int32_t, uint16_t>>* languages)
{
    MemorySource memory{bytes};
    AviHeaderWalk walk;
    if (!walk.Read({MemorySource::Read, &memory, bytes.size()}))
        return false;
    walk.ReportLanguages(CollectLanguage, languages);
    return true;
}

// The same as the editor reads them, or false.
bool EditorLanguages(std::vector<uint8_t> bytes, std::vector<std::pair<int32_t, uint16_t>>* languages)
{
    qxtest::VectorByteFile file(bytes);
    avilng::AviHeaderLayout layout;
    if (avilng::ReadAviHeaderLayout(file, &layout) != avilng::LayoutError::None)
        return false;
    for (size_t i = 0; i < layout.audio.size(); ++i)
        if (layout.audio[i].value != 0)
            languages->push_back({static_cast<int32_t>(i + 1), layout.audio[i].value});
    return true;
}

// Every byte of the header region set to values that break sizes and codes:
// where the editor and the module both accept the file, they read the same
// languages, so that what the editor saves is what the module shows.
TEST(RiffChunk, TheModuleAndTheEditorAgreeOnEveryFileBothAccept)
{
    avi::Movie movie;
    movie.seconds = 0.2;
    movie.hasVideo = true;
    movie.video.language = 0x409;
    for (uint16_t language : {0x409, 0x407, 0x40C}) {
        avi::AudioTrack track;
        track.sampleRate = 8000;
        track.channels = 1;
        track.language = language;
        track.name = "t";
        movie.audio.push_back(track);
    }
    const std::vector<uint8_t> whole = avi::BuildAvi(movie);
    ASSERT_FALSE(whole.empty());
    std::vector<std::pair<int32_t, uint16_t>> module, editor;
    ASSERT_TRUE(ModuleLanguages(whole, &module));
    ASSERT_TRUE(EditorLanguages(whole, &editor));
    ASSERT_EQ(module, editor);
    ASSERT_EQ(3u, module.size());

    // Up to the movie data: the headers and the sizes that lead to them.
    size_t region = 0;
    for (size_t at = 12; at + 12 <= whole.size(); ++at) {
        if (std::memcmp(&whole[at], "LIST", 4) == 0 && std::memcmp(&whole[at + 8], "movi", 4) == 0) {
            region = at + 12;
            break;
        }
    }
    ASSERT_GT(region, 0u);
    int bothAccepted = 0;
    for (size_t at = 0; at < region; ++at) {
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(whole[at] + 1), uint8_t(whole[at] - 1)}) {
            if (value == whole[at])
                continue;
            std::vector<uint8_t> bytes = whole;
            bytes[at] = value;
            module.clear();
            editor.clear();
            bool moduleReads = ModuleLanguages(bytes, &module);
            bool editorReads = EditorLanguages(bytes, &editor);
            if (!moduleReads || !editorReads)
                continue;
            ++bothAccepted;
            ASSERT_EQ(module, editor) << "byte " << at << " set to " << int(value);
        }
    }
    EXPECT_GT(bothAccepted, 0);
}

}  // namespace
