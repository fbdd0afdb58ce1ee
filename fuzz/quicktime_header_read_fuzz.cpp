// QuickTimeHeaderRead over arbitrary files: the input is the whole file,
// served through a source that fails every read past its length (and the
// check below catches one), so the address sanitizer sees any read past a
// buffer. The reads are counted: however the boxes nest, the reader reads
// one header per box it walks and one span per box it takes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzCheck.h"
#include "FuzzFileSource.h"
#include "catalogue/parse/QuickTimeHeaderRead.h"

namespace {

struct Seen {
    int32_t streams = 0;
    int tags = 0;
    char ids[16][4];
};

void CheckStream(void* context, const AudioStreamFacts& facts)
{
    Seen* seen = static_cast<Seen*>(context);
    FUZZ_CHECK(facts.ordinal == ++seen->streams);
    FUZZ_CHECK(facts.streamNumber <= 0xFFFFFFFFu);
    FUZZ_CHECK((facts.name != nullptr) == (facts.nameLength > 0));
    FUZZ_CHECK(facts.nameLength <= QuickTimeHeaderRead::kMaxNameBytes);
    FUZZ_CHECK((facts.language != nullptr) == (facts.languageLength > 0));
    FUZZ_CHECK(facts.languageLength <= 35);
    if (facts.nameLength > 0)
        FUZZ_CHECK(std::memchr(facts.name, 0, facts.nameLength) == nullptr);
    if (facts.languageLength > 0)
        FUZZ_CHECK(std::memchr(facts.language, 0, facts.languageLength) == nullptr);
    FUZZ_CHECK(facts.hasDefaultFlag || !facts.isDefault);
    FUZZ_CHECK(!facts.isForced && facts.languageWord == 0);
}

void CheckTag(void* context, const char id[4], const uint8_t* text, size_t length)
{
    Seen* seen = static_cast<Seen*>(context);
    FUZZ_CHECK(length > 0 && length <= QuickTimeHeaderRead::kMaxTagBytes);
    FUZZ_CHECK(std::memchr(text, 0, length) == nullptr);
    FUZZ_CHECK(id[0] == 'I');
    for (int i = 0; i < seen->tags; ++i)
        FUZZ_CHECK(std::memcmp(seen->ids[i], id, 4) != 0);  // each identifier once
    FUZZ_CHECK(seen->tags < 16);
    std::memcpy(seen->ids[seen->tags++], id, 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size);
    ByteSource source = file.Source();
    QuickTimeHeaderRead reader;
    bool read = reader.Read(source);
    FUZZ_CHECK(!file.readPastLength);
    FUZZ_CHECK(!read || QuickTimeHeaderRead::LooksLikeQuickTime(data, size));
    // The first 8 bytes, one header per box walked, one more read per box taken.
    FUZZ_CHECK(file.reads <= 1 + QuickTimeHeaderRead::kMaxTopLevelBoxes + 2L * QuickTimeHeaderRead::kMaxMovieBoxes);

    Seen seen;
    reader.ReportAudioStreams(CheckStream, &seen);
    reader.ReportContentTags(CheckTag, &seen);
    FUZZ_CHECK(seen.streams == reader.AudioStreamCount());
    FUZZ_CHECK(seen.streams <= QuickTimeHeaderRead::kMaxAudioTracks);
    if (!read)
        FUZZ_CHECK(seen.streams == 0 && seen.tags == 0);

    // Read again by the same reader, the file cut in half: nothing of the first stays.
    FuzzFile half(data, size / 2);
    ByteSource halfSource = half.Source();
    bool readHalf = reader.Read(halfSource);
    FUZZ_CHECK(!half.readPastLength);
    Seen again;
    reader.ReportAudioStreams(CheckStream, &again);
    reader.ReportContentTags(CheckTag, &again);
    if (!readHalf)
        FUZZ_CHECK(again.streams == 0 && again.tags == 0);
    return 0;
}
