// The tag editor's RIFF walk and in-place patch over a file in memory.
//
// An input is a control block followed by the file's bytes:
//   byte 0     flags (kFlag... below)
//   byte 1     with kFlagWriteFails, the index of the first write that fails
//   bytes 2-5  the default track's identifier, little-endian
//   bytes 6-7  the first track's identifier; track i adds i * 0x0101, and
//              the default's high half rides along, for the patch to mask off
// Invariants: the walk reads and writes only inside the file and reads
// nothing past its RIFF chunk, the file's size
// never changes, only the language words' bytes may change, a refusal changes
// nothing, and a patched file walks to the same layout with the new words.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "tools/qxavilng/AviLanguagePatch.h"

namespace {

using avilng::AviHeaderLayout;
using avilng::LanguageWord;
using avilng::LayoutError;
using avilng::PatchResult;
using avilng::PatchStatus;

const size_t kControlBytes = 8;
const uint8_t kFlagSizeUnknown = 0x01;
const uint8_t kFlagCountOff = 0x02;       // one identifier too many or too few
const uint8_t kFlagCountLess = 0x04;      // with kFlagCountOff: too few
const uint8_t kFlagSameValues = 0x08;     // identifiers the file already holds
const uint8_t kFlagWriteFails = 0x10;
const uint8_t kFlagRestoreFails = 0x20;   // every write after the first failure fails too

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

class MemoryFile : public avilng::ByteFile {
public:
    explicit MemoryFile(const std::vector<uint8_t>& bytes) : data(bytes) {}

    bool Size(uint64_t* size) override
    {
        if (sizeUnknown)
            return false;
        *size = data.size();
        return true;
    }

    bool ReadAt(uint64_t offset, void* buffer, size_t bytes) override
    {
        FUZZ_CHECK(offset <= data.size() && bytes <= data.size() - offset);
        std::memcpy(buffer, data.data() + offset, bytes);
        if (offset + bytes > readEnd)
            readEnd = offset + bytes;
        return true;
    }

    bool WriteAt(uint64_t offset, const void* bytes, size_t size) override
    {
        FUZZ_CHECK(offset <= data.size() && size <= data.size() - offset);
        writeOffsets.push_back(offset);
        FUZZ_CHECK(size == 2);
        size_t index = writeOffsets.size() - 1;
        if (index >= failFrom && index <= failUntil)
            return false;
        std::memcpy(data.data() + offset, bytes, size);
        return true;
    }

    std::vector<uint8_t> data;
    bool sizeUnknown = false;
    size_t failFrom = SIZE_MAX;
    size_t failUntil = SIZE_MAX;
    std::vector<uint64_t> writeOffsets;
    uint64_t readEnd = 0;   // one past the last byte read
};

// Every word of a layout, the first video header's last.
std::vector<LanguageWord> Words(const AviHeaderLayout& layout)
{
    std::vector<LanguageWord> words = layout.audio;
    if (layout.hasVideo)
        words.push_back(layout.video);
    return words;
}

bool SameOffsets(const AviHeaderLayout& a, const AviHeaderLayout& b)
{
    if (a.streams != b.streams || a.hasVideo != b.hasVideo || a.audio.size() != b.audio.size())
        return false;
    if (a.hasVideo && a.video.offset != b.video.offset)
        return false;
    for (size_t i = 0; i < a.audio.size(); ++i)
        if (a.audio[i].offset != b.audio[i].offset)
            return false;
    return true;
}

bool IsWordByte(const std::vector<LanguageWord>& words, uint64_t at)
{
    for (const LanguageWord& w : words)
        if (at >= w.offset && at - w.offset < 2)
            return true;
    return false;
}

// The word an identifier must be stored as: its low 16 bits, and no language
// (0) for any whose primary language is 0x3FF.
uint16_t Stored(uint32_t id)
{
    uint16_t word = static_cast<uint16_t>(id);
    return (word & 0x3FF) == 0x3FF ? 0 : word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < kControlBytes)
        return 0;
    const uint8_t flags = input[0];
    const uint32_t defaultId = static_cast<uint32_t>(input[2]) | static_cast<uint32_t>(input[3]) << 8 |
                               static_cast<uint32_t>(input[4]) << 16 | static_cast<uint32_t>(input[5]) << 24;
    const uint16_t firstTrackId = Le16(input + 6);
    const std::vector<uint8_t> original(input + kControlBytes, input + size);

    // The layout as a plain read finds it, which the patch must find too.
    MemoryFile probe(original);
    AviHeaderLayout layout;
    LayoutError layoutError = ReadAviHeaderLayout(probe, &layout);
    FUZZ_CHECK(probe.writeOffsets.empty());
    // Nothing past the RIFF chunk is read, whatever the chunks inside it claim.
    if (original.size() >= 12) {
        uint64_t riffEnd = 8 + (static_cast<uint64_t>(Le16(&original[4])) | static_cast<uint64_t>(Le16(&original[6])) << 16);
        FUZZ_CHECK(probe.readEnd <= (riffEnd > 12 ? riffEnd : 12));
    }
    FUZZ_CHECK(avilng::DescribeLayoutError(layoutError)[0] != '\0');
    const std::vector<LanguageWord> words = Words(layout);
    FUZZ_CHECK(layout.streams >= words.size());
    for (const LanguageWord& w : words) {
        FUZZ_CHECK(w.offset + 2 <= original.size());
        FUZZ_CHECK(Le16(&original[w.offset]) == w.value);
    }

    std::vector<uint32_t> trackIds;
    for (size_t i = 0; i < layout.audio.size(); ++i) {
        uint32_t id = (defaultId & 0xFFFF0000u) | static_cast<uint16_t>(firstTrackId + i * 0x0101);
        trackIds.push_back(flags & kFlagSameValues ? layout.audio[i].value : id);
    }
    uint32_t patchDefault = defaultId;
    if (flags & kFlagSameValues)
        patchDefault = layout.hasVideo ? layout.video.value : 0;
    if (flags & kFlagCountOff) {
        if (flags & kFlagCountLess) {
            if (!trackIds.empty()) trackIds.pop_back();
        } else {
            trackIds.push_back(defaultId);
        }
    }

    MemoryFile file(original);
    file.sizeUnknown = (flags & kFlagSizeUnknown) != 0;
    if (flags & kFlagWriteFails) {
        file.failFrom = input[1] % 8;
        file.failUntil = flags & kFlagRestoreFails ? SIZE_MAX - 1 : file.failFrom;
    }
    PatchResult result = PatchAviLanguages(file, patchDefault, trackIds);

    FUZZ_CHECK(file.data.size() == original.size());
    for (size_t at = 0; at < original.size(); ++at)
        if (file.data[at] != original[at])
            FUZZ_CHECK(IsWordByte(words, at));
    for (uint64_t offset : file.writeOffsets) {
        bool atWord = false;
        for (const LanguageWord& w : words)
            atWord = atWord || w.offset == offset;
        FUZZ_CHECK(atWord);
    }

    if (file.sizeUnknown) {
        FUZZ_CHECK(result.status == PatchStatus::BadLayout && result.layoutError == LayoutError::ReadFailed);
        FUZZ_CHECK(file.writeOffsets.empty());
        return 0;
    }
    FUZZ_CHECK(result.layoutError == layoutError);
    if (layoutError == LayoutError::None)
        FUZZ_CHECK(SameOffsets(result.before, layout));

    // The words that have to change, as the layout and the identifiers say.
    size_t changes = 0;
    if (trackIds.size() == layout.audio.size()) {
        for (size_t i = 0; i < trackIds.size(); ++i)
            changes += layout.audio[i].value != Stored(trackIds[i]);
        changes += layout.hasVideo && layout.video.value != Stored(patchDefault);
    }

    PatchStatus expected = PatchStatus::Patched;
    if (layoutError != LayoutError::None)
        expected = PatchStatus::BadLayout;
    else if (layout.audio.empty())
        expected = PatchStatus::NoAudio;
    else if (trackIds.size() != layout.audio.size())
        expected = PatchStatus::CountMismatch;
    else if (file.failFrom < changes)
        expected = flags & kFlagRestoreFails ? PatchStatus::RestoreFailed : PatchStatus::WriteFailed;
    FUZZ_CHECK(result.status == expected);

    switch (result.status) {
    case PatchStatus::BadLayout:
    case PatchStatus::NoAudio:
    case PatchStatus::CountMismatch:
        FUZZ_CHECK(file.writeOffsets.empty());
        break;
    case PatchStatus::WriteFailed:
        FUZZ_CHECK(file.data == original);
        break;
    case PatchStatus::RestoreFailed:
        break;   // the bytes that could not be put back are word bytes, checked above
    case PatchStatus::Patched: {
        FUZZ_CHECK(result.wordsWritten == changes);
        FUZZ_CHECK(file.writeOffsets.size() == changes);
        MemoryFile reread(file.data);
        AviHeaderLayout after;
        FUZZ_CHECK(ReadAviHeaderLayout(reread, &after) == LayoutError::None);
        FUZZ_CHECK(SameOffsets(after, layout));
        for (size_t i = 0; i < after.audio.size(); ++i)
            FUZZ_CHECK(after.audio[i].value == Stored(trackIds[i]));
        if (after.hasVideo)
            FUZZ_CHECK(after.video.value == Stored(patchDefault));
        // A second patch with the same identifiers has nothing left to write.
        PatchResult again = PatchAviLanguages(reread, patchDefault, trackIds);
        FUZZ_CHECK(again.status == PatchStatus::Patched && again.wordsWritten == 0);
        FUZZ_CHECK(reread.writeOffsets.empty());
        break;
    }
    }
    return 0;
}
