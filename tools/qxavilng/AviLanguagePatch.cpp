#include "AviLanguagePatch.h"
#include "catalogue/parse/AviStreamHeader.h"
#include "catalogue/parse/RiffChunk.h"

#include <cstring>

namespace avilng {

namespace {

using riff::Is;
using riff::kChunkHeaderBytes;
using riff::kListTypeBytes;

// The editor's file as the chunk layer reads it.
struct FileReader {
    ByteFile& file;
    bool operator()(uint64_t offset, uint32_t bytes, uint8_t* buffer) const { return file.ReadAt(offset, buffer, bytes); }
};

LayoutError LayoutErrorOf(riff::ChunkError error)
{
    switch (error) {
    case riff::ChunkError::None:
    case riff::ChunkError::End:
        return LayoutError::None;
    case riff::ChunkError::Truncated:
        return LayoutError::TruncatedChunk;
    case riff::ChunkError::ReadFailed:
        return LayoutError::ReadFailed;
    case riff::ChunkError::PastEnd:
        return LayoutError::ChunkPastEnd;
    case riff::ChunkError::ListTooShort:
        return LayoutError::ListTooShort;
    }
    return LayoutError::ReadFailed;
}

// The chunks that lie one after the other between two offsets of the file.
// Every size is checked against the end of the enclosing list before anything
// inside it is read.
class ChunkWalker {
public:
    ChunkWalker(ByteFile& file, uint64_t begin, uint64_t end) : m_reader{file}, m_chunks(m_reader, begin, end) {}

    // False at the end of the list or on an error, which *error then names.
    bool Next(riff::FileChunk* chunk, LayoutError* error)
    {
        riff::ChunkError why;
        bool more = m_chunks.Next(chunk, &why);
        *error = LayoutErrorOf(why);
        return more;
    }

private:
    FileReader m_reader;
    riff::FileChunks<FileReader> m_chunks;
};

// The first "strh" of one LIST "strl"; the rest of the list is walked too, so
// that a broken list is refused before anything is written.
LayoutError ReadStreamList(ByteFile& file, const riff::FileChunk& list, AviHeaderLayout* layout)
{
    ChunkWalker walker(file, list.data + kListTypeBytes, list.dataEnd);
    riff::FileChunk chunk;
    LayoutError error;
    bool headerSeen = false;
    while (walker.Next(&chunk, &error)) {
        if (headerSeen || chunk.isList || !Is(chunk.id, "strh"))
            continue;
        headerSeen = true;
        if (chunk.size < strh::kMinBytes)
            return LayoutError::StreamHeaderTooShort;
        uint8_t header[strh::kMinBytes];
        if (!file.ReadAt(chunk.data, header, sizeof header))
            return LayoutError::ReadFailed;
        LanguageWord word;
        word.offset = chunk.data + strh::kLanguageOffset;
        word.value = strh::LanguageOf(header);
        ++layout->streams;
        StreamKind kind = strh::KindOf(header);
        if (kind == StreamKind::Audio) {
            layout->audio.push_back(word);
        } else if (kind == StreamKind::Video && !layout->hasVideo) {
            layout->hasVideo = true;
            layout->video = word;
        }
    }
    if (error != LayoutError::None)
        return error;
    return headerSeen ? LayoutError::None : LayoutError::StreamListWithoutHeader;
}

LayoutError ReadHeaderList(ByteFile& file, const riff::FileChunk& hdrl, AviHeaderLayout* layout)
{
    ChunkWalker walker(file, hdrl.data + kListTypeBytes, hdrl.dataEnd);
    riff::FileChunk chunk;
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
    uint8_t bytes[2];
    riff::WriteLe16(bytes, value);
    return file.WriteAt(offset, bytes, sizeof bytes);
}

}  // namespace

LayoutError ReadAviHeaderLayout(ByteFile& file, AviHeaderLayout* layout)
{
    *layout = AviHeaderLayout();
    uint64_t fileSize = 0;
    if (!file.Size(&fileSize))
        return LayoutError::ReadFailed;
    uint8_t form[riff::kFormHeaderBytes];
    if (fileSize < sizeof form)
        return LayoutError::NotRiff;
    if (!file.ReadAt(0, form, sizeof form))
        return LayoutError::ReadFailed;
    if (!Is(form, "RIFF"))
        return LayoutError::NotRiff;
    if (!riff::IsAviForm(form, sizeof form))
        return LayoutError::NotAvi;
    uint64_t riffEnd = kChunkHeaderBytes + static_cast<uint64_t>(riff::ReadLe32(form + 4));
    if (riffEnd < sizeof form)
        return LayoutError::ListTooShort;
    if (riffEnd > fileSize)
        return LayoutError::RiffPastEnd;

    // The header list comes before the movie data; nothing past it is read.
    ChunkWalker walker(file, sizeof form, riffEnd);
    riff::FileChunk chunk;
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
