#include "AviLanguagePatch.h"

#include <cstring>

namespace avilng {

namespace {

const size_t kChunkHeaderBytes = 8;   // four-character code and 32-bit size
const size_t kListTypeBytes = 4;
// Offsets inside a "strh" chunk's data: fccType at 0, wLanguage at 14.
const uint64_t kLanguageOffset = 14;
const uint32_t kStreamHeaderMinBytes = 16;

uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool Is(const uint8_t* code, const char* fourCC) { return std::memcmp(code, fourCC, 4) == 0; }

struct Chunk {
    uint8_t id[4] = {};
    uint8_t listType[4] = {};   // for "LIST" chunks only
    uint64_t data = 0;          // first byte after the chunk header
    uint64_t dataEnd = 0;       // one past the last data byte
    bool isList = false;
};

// The chunks that lie one after the other between two offsets of the file.
// Every size is checked against the end of the enclosing list before anything
// inside it is read.
class ChunkWalker {
public:
    ChunkWalker(ByteFile& file, uint64_t begin, uint64_t end) : m_file(file), m_pos(begin), m_end(end) {}

    // False at the end of the list or on an error, which *error then names.
    bool Next(Chunk* chunk, LayoutError* error)
    {
        *error = LayoutError::None;
        if (m_pos >= m_end)
            return false;
        if (m_end - m_pos < kChunkHeaderBytes)
            return Fail(error, LayoutError::TruncatedChunk);
        uint8_t header[kChunkHeaderBytes + kListTypeBytes];
        if (!m_file.ReadAt(m_pos, header, kChunkHeaderBytes))
            return Fail(error, LayoutError::ReadFailed);
        uint32_t size = ReadLe32(header + 4);
        uint64_t data = m_pos + kChunkHeaderBytes;
        if (size > m_end - data)
            return Fail(error, LayoutError::ChunkPastEnd);

        std::memcpy(chunk->id, header, 4);
        chunk->data = data;
        chunk->dataEnd = data + size;
        chunk->isList = Is(header, "LIST");
        if (chunk->isList) {
            if (size < kListTypeBytes)
                return Fail(error, LayoutError::ListTooShort);
            if (!m_file.ReadAt(data, chunk->listType, kListTypeBytes))
                return Fail(error, LayoutError::ReadFailed);
        }
        // Chunks start on even offsets; a writer may leave out the pad byte
        // of the last chunk of a list.
        uint64_t next = chunk->dataEnd + (size & 1u);
        m_pos = next > m_end ? m_end : next;
        return true;
    }

private:
    bool Fail(LayoutError* error, LayoutError what)
    {
        *error = what;
        m_pos = m_end;
        return false;
    }

    ByteFile& m_file;
    uint64_t m_pos;
    uint64_t m_end;
};

// The first "strh" of one LIST "strl"; the rest of the list is walked too, so
// that a broken list is refused before anything is written.
LayoutError ReadStreamList(ByteFile& file, const Chunk& list, AviHeaderLayout* layout)
{
    ChunkWalker walker(file, list.data + kListTypeBytes, list.dataEnd);
    Chunk chunk;
    LayoutError error;
    bool headerSeen = false;
    while (walker.Next(&chunk, &error)) {
        if (headerSeen || chunk.isList || !Is(chunk.id, "strh"))
            continue;
        headerSeen = true;
        if (chunk.dataEnd - chunk.data < kStreamHeaderMinBytes)
            return LayoutError::StreamHeaderTooShort;
        uint8_t header[kStreamHeaderMinBytes];
        if (!file.ReadAt(chunk.data, header, sizeof header))
            return LayoutError::ReadFailed;
        LanguageWord word;
        word.offset = chunk.data + kLanguageOffset;
        word.value = static_cast<uint16_t>(header[kLanguageOffset] | header[kLanguageOffset + 1] << 8);
        ++layout->streams;
        if (Is(header, "auds")) {
            layout->audio.push_back(word);
        } else if (Is(header, "vids") && !layout->hasVideo) {
            layout->hasVideo = true;
            layout->video = word;
        }
    }
    if (error != LayoutError::None)
        return error;
    return headerSeen ? LayoutError::None : LayoutError::StreamListWithoutHeader;
}

LayoutError ReadHeaderList(ByteFile& file, const Chunk& hdrl, AviHeaderLayout* layout)
{
    ChunkWalker walker(file, hdrl.data + kListTypeBytes, hdrl.dataEnd);
    Chunk chunk;
    LayoutError error;
    while (walker.Next(&chunk, &error)) {
        if (chunk.isList && Is(chunk.listType, "strl")) {
            LayoutError listError = ReadStreamList(file, chunk, layout);
            if (listError != LayoutError::None)
                return listError;
        }
    }
    return error;
}

struct WordChange {
    uint64_t offset;
    uint16_t oldValue;
    uint16_t newValue;
};

bool WriteWord(ByteFile& file, uint64_t offset, uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    return file.WriteAt(offset, bytes, sizeof bytes);
}

}  // namespace

LayoutError ReadAviHeaderLayout(ByteFile& file, AviHeaderLayout* layout)
{
    *layout = AviHeaderLayout();
    uint64_t fileSize = 0;
    if (!file.Size(&fileSize))
        return LayoutError::ReadFailed;
    uint8_t riff[kChunkHeaderBytes + kListTypeBytes];
    if (fileSize < sizeof riff)
        return LayoutError::NotRiff;
    if (!file.ReadAt(0, riff, sizeof riff))
        return LayoutError::ReadFailed;
    if (!Is(riff, "RIFF"))
        return LayoutError::NotRiff;
    if (!Is(riff + 8, "AVI "))
        return LayoutError::NotAvi;
    uint64_t riffEnd = kChunkHeaderBytes + static_cast<uint64_t>(ReadLe32(riff + 4));
    if (riffEnd < sizeof riff)
        return LayoutError::ListTooShort;
    if (riffEnd > fileSize)
        return LayoutError::RiffPastEnd;

    // The header list comes before the movie data; nothing past it is read.
    ChunkWalker walker(file, sizeof riff, riffEnd);
    Chunk chunk;
    LayoutError error;
    while (walker.Next(&chunk, &error)) {
        if (!chunk.isList)
            continue;
        if (Is(chunk.listType, "hdrl"))
            return ReadHeaderList(file, chunk, layout);
        if (Is(chunk.listType, "movi"))
            break;
    }
    return error != LayoutError::None ? error : LayoutError::NoHeaderList;
}

uint16_t LanguageWordOf(uint32_t id)
{
    const uint16_t kNoLanguageMatched = 0x3FF;
    uint16_t word = static_cast<uint16_t>(id & 0xFFFF);
    return (word & kNoLanguageMatched) == kNoLanguageMatched ? 0 : word;
}

PatchResult PatchAviLanguages(ByteFile& file, uint32_t defaultId, const std::vector<uint32_t>& trackIds)
{
    PatchResult result;
    result.layoutError = ReadAviHeaderLayout(file, &result.before);
    if (result.layoutError != LayoutError::None) {
        result.status = PatchStatus::BadLayout;
        return result;
    }
    const AviHeaderLayout& layout = result.before;
    if (layout.audio.empty()) {
        result.status = PatchStatus::NoAudio;
        return result;
    }
    if (layout.audio.size() != trackIds.size()) {
        result.status = PatchStatus::CountMismatch;
        return result;
    }

    std::vector<WordChange> changes;
    for (size_t i = 0; i < trackIds.size(); ++i) {
        uint16_t value = LanguageWordOf(trackIds[i]);
        if (value != layout.audio[i].value)
            changes.push_back({layout.audio[i].offset, layout.audio[i].value, value});
    }
    uint16_t videoValue = LanguageWordOf(defaultId);
    if (layout.hasVideo && videoValue != layout.video.value)
        changes.push_back({layout.video.offset, layout.video.value, videoValue});

    for (size_t i = 0; i < changes.size(); ++i) {
        if (WriteWord(file, changes[i].offset, changes[i].newValue))
            continue;
        // Leave the file as it was: put back what was already written.
        result.status = PatchStatus::WriteFailed;
        for (size_t k = i + 1; k-- > 0;)
            if (!WriteWord(file, changes[k].offset, changes[k].oldValue))
                result.status = PatchStatus::RestoreFailed;
        return result;
    }
    result.wordsWritten = changes.size();
    result.status = PatchStatus::Patched;
    return result;
}

const char* DescribeLayoutError(LayoutError error)
{
    switch (error) {
    case LayoutError::None:
        return "no error";
    case LayoutError::ReadFailed:
        return "the file could not be read";
    case LayoutError::NotRiff:
        return "not a RIFF file";
    case LayoutError::NotAvi:
        return "a RIFF file, but not an AVI file";
    case LayoutError::RiffPastEnd:
        return "the file is shorter than its RIFF header says (truncated?)";
    case LayoutError::NoHeaderList:
        return "no AVI header list (LIST hdrl) before the movie data";
    case LayoutError::ChunkPastEnd:
        return "a chunk's size runs past the end of the list that holds it";
    case LayoutError::TruncatedChunk:
        return "a list ends in the middle of a chunk header";
    case LayoutError::ListTooShort:
        return "a LIST chunk too short to hold its list type";
    case LayoutError::StreamListWithoutHeader:
        return "a stream list (LIST strl) without a stream header (strh)";
    case LayoutError::StreamHeaderTooShort:
        return "a stream header (strh) too short to hold its language";
    }
    return "unknown layout error";
}

}  // namespace avilng
