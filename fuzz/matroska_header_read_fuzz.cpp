// MatroskaHeaderRead over arbitrary files: the input is the whole file, read
// once as it is and once as the start of a file 4 GiB longer whose rest reads
// as zeros (so that far SeekHead entries and huge sizes lead somewhere). The
// source fails every read past its length, and the check below catches one.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzCheck.h"
#include "catalogue/parse/MatroskaHeaderRead.h"

namespace {

// Each pass presents the input as a File, which the reader parses through Read. The reader then
// reports what it found to CheckStream and CheckTag, which validate each item and keep their
// running state in Streams and Tags. All these contexts are locals of ReadOnce, so no state passes
// from one pass to the next.
struct File {
    const uint8_t* data;
    size_t size;
    uint64_t length;
    bool readPastLength = false;
};

bool Read(void* context, uint64_t position, uint32_t length, uint8_t* buffer)
{
    File* file = static_cast<File*>(context);
    // Position is tested first so the subtraction cannot wrap, and position + length, which could
    // overflow, is never formed.
    if (position > file->length || length > file->length - position) {
        file->readPastLength = true;
        return false;
    }
    std::memset(buffer, 0, length);
    if (position < file->size) {
        // With 10 input bytes, a read of 8 at position 6 copies 4 and leaves 4 zeros.
        size_t stored = file->size - static_cast<size_t>(position);
        std::memcpy(buffer, file->data + position, stored < length ? stored : length);
    }
    return true;
}

struct Streams {
    size_t inputSize;
    int32_t last = 0;
};

void CheckText(const void* text, size_t length, size_t inputSize)
{
    FUZZ_CHECK(length == 0 || text != nullptr);
    // Three bytes pass whatever the input size, enough for Matroska's default language "eng",
    // which a file need not store.
    FUZZ_CHECK(length <= inputSize || length <= 3);
    FUZZ_CHECK(length == 0 || std::memchr(text, 0, length) == nullptr);
}

void CheckStream(void* context, const AudioStreamFacts& facts)
{
    Streams* streams = static_cast<Streams*>(context);
    // Ordinals must run 1, 2, 3 without gaps, so last doubles as the stream count.
    FUZZ_CHECK(facts.ordinal == streams->last + 1);
    streams->last = facts.ordinal;
    CheckText(facts.name, facts.nameLength, streams->inputSize);
    FUZZ_CHECK(facts.language != nullptr && facts.languageLength > 0);
    CheckText(facts.language, facts.languageLength, streams->inputSize);
    FUZZ_CHECK(facts.hasDefaultFlag && facts.languageWord == 0);
}

struct Tags {
    size_t inputSize;
    char seen[8][4];
    int count = 0;
};

void CheckTag(void* context, const char id[4], const uint8_t* text, size_t length)
{
    Tags* tags = static_cast<Tags*>(context);
    static const char* const kIds[] = {"INAM", "IART", "ICOP", "ICMT", "IRTD", "IMIU", "IMIT"};
    bool known = false;
    for (const char* k : kIds)
        known = known || std::memcmp(k, id, 4) == 0;
    FUZZ_CHECK(known);
    for (int i = 0; i < tags->count; ++i)
        FUZZ_CHECK(std::memcmp(tags->seen[i], id, 4) != 0);
    // Seven distinct ids cannot fill eight slots; this guards the array should kIds grow.
    FUZZ_CHECK(tags->count < 8);
    std::memcpy(tags->seen[tags->count++], id, 4);
    FUZZ_CHECK(length > 0);
    CheckText(text, length, tags->inputSize);
}

void ReadOnce(const uint8_t* data, size_t size, uint64_t length)
{
    File file{data, size, length};
    ByteSource source{Read, &file, length};
    MatroskaHeaderRead reader;
    bool read = reader.Read(source);
    FUZZ_CHECK(!file.readPastLength);
    // In the longer pass the reader also sees zeros that the probe is not given, so the two are
    // compared only at the true length.
    if (read && length == size)
        FUZZ_CHECK(MatroskaHeaderRead::LooksLikeMatroska(data, size));

    Streams streams{size};
    int32_t count = reader.ReportAudioStreams(CheckStream, &streams);
    FUZZ_CHECK(count == streams.last);
    // Counting must not depend on having a callback.
    FUZZ_CHECK(reader.ReportAudioStreams(nullptr, nullptr) == count);
    Tags tags{size, {}};
    reader.ReportContentTags(CheckTag, &tags);
    FUZZ_CHECK(read || (count == 0 && tags.count == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MatroskaHeaderRead::LooksLikeMatroska(data, size);
    ReadOnce(data, size, size);
    // The cast comes before the shift because 4 << 30 does not fit a 32-bit int.
    ReadOnce(data, size, size + (uint64_t(4) << 30));
    return 0;
}
