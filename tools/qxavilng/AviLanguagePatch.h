#pragma once
// The language words of an AVI file's stream headers, found by walking the
// file's RIFF chunks and rewritten in place. Portable: the file is seen only
// through ByteFile, only the header chunks are read, and nothing is written
// but the two-byte words that change.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace avilng {

// Random access to the bytes of one open file.
class ByteFile {
public:
    virtual ~ByteFile() = default;
    // The file's length in bytes; false when it cannot be learnt.
    virtual bool Size(uint64_t* size) = 0;
    // Exactly 'bytes' bytes at 'offset'; false on a short read or an error.
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t bytes) = 0;
    virtual bool WriteAt(uint64_t offset, const void* data, size_t bytes) = 0;
};

// Why a file's header layout could not be read.
enum class LayoutError {
    None,
    ReadFailed,               // the file refused a read inside its own length
    NotRiff,                  // no "RIFF" at the start (or shorter than a RIFF header)
    NotAvi,                   // a RIFF file of another form than "AVI "
    RiffPastEnd,              // the RIFF chunk claims more bytes than the file has
    NoHeaderList,             // no LIST "hdrl" before the end or before the movie data
    ChunkPastEnd,             // a chunk's size runs past the list that holds it
    TruncatedChunk,           // bytes left in a list too few for a chunk header
    ListTooShort,             // a LIST whose size cannot hold its list type
    StreamListWithoutHeader,  // a LIST "strl" without a "strh" chunk
    StreamHeaderTooShort,     // a "strh" chunk too short to hold the language word
};

// One stream header's language word: where it lies and what it holds.
struct LanguageWord {
    uint64_t offset = 0;
    uint16_t value = 0;
};

struct AviHeaderLayout {
    std::vector<LanguageWord> audio;   // every "auds" stream header, in file order
    bool hasVideo = false;
    LanguageWord video;                // the first "vids" stream header, when hasVideo
    size_t streams = 0;                // stream headers of every type
};

// Reads the stream headers of the file's first LIST "hdrl". Reads a few bytes
// per chunk of the header list and skips every other chunk by its size, so the
// cost does not grow with the movie data. May throw std::bad_alloc.
LayoutError ReadAviHeaderLayout(ByteFile& file, AviHeaderLayout* layout);

enum class PatchStatus {
    Patched,         // every word holds its new value (perhaps it already did)
    BadLayout,       // see PatchResult::layoutError; nothing written
    NoAudio,         // the file has no audio stream; nothing written
    CountMismatch,   // audio streams and track identifiers differ in number; nothing written
    WriteFailed,     // a write failed; the words already written were put back
    RestoreFailed,   // a write failed and so did putting the earlier words back
};

struct PatchResult {
    PatchStatus status = PatchStatus::BadLayout;
    LayoutError layoutError = LayoutError::None;
    AviHeaderLayout before;   // the layout as found, with the old words
    size_t wordsWritten = 0;  // words that changed
};

// The language word an identifier is stored as: its low 16 bits, except that
// an identifier whose primary language is 0x3FF, the switcher's mark for a
// name that matched no language, is stored as 0, no language; the switcher
// then names that track as it did before it had a language.
uint16_t LanguageWordOf(uint32_t id);

// Sets the language word of the i-th audio stream header to the word of
// trackIds[i], and that of the first video stream header, if there is one,
// to the word of defaultId (LanguageWordOf). Checks the whole layout and the
// count before the first write and writes only the words that change.
PatchResult PatchAviLanguages(ByteFile& file, uint32_t defaultId,
                              const std::vector<uint32_t>& trackIds);

// A short English description, for messages.
const char* DescribeLayoutError(LayoutError error);

}  // namespace avilng
