// AviHeaderWalk over arbitrary files: the input is the whole file, served
// through a source that fails every read past its length (and the check
// below catches one), so the address sanitizer sees any read past a buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzFileSource.h"
#include "LanguageChecks.h"
#include "catalogue/parse/AviHeaderWalk.h"

namespace {

void CheckName(void* context, int32_t ordinal, const uint8_t* text, size_t length)
{
    int32_t* previous = static_cast<int32_t*>(context);
    FUZZ_CHECK(ordinal > *previous);
    *previous = ordinal;
    FUZZ_CHECK(length > 0 && std::memchr(text, 0, length) == nullptr);
}

void CheckInfo(void* context, const char id[4], const uint8_t* text, size_t length)
{
    (void)id;
    ++*static_cast<int*>(context);
    FUZZ_CHECK(length == 0 || std::memchr(text, 0, length) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size);
    AviByteSource source = file.Source();
    AviHeaderWalk walk;
    bool walked = walk.Read(source);
    FUZZ_CHECK(!file.readPastLength);

    std::vector<FoundLanguage> found;
    int32_t match = walk.ReportLanguages(RecordLanguage, &found);
    if (!walked)
        FUZZ_CHECK(found.empty() && match == 0);
    CheckLanguages(found, match);
    FUZZ_CHECK(walk.ReportLanguages(nullptr, nullptr) == match);

    int32_t lastName = 0;
    walk.ReportAudioNames(CheckName, &lastName);
    int texts = 0;
    bool info = walk.ReportInfo(source, CheckInfo, &texts);
    FUZZ_CHECK(walked || (!info && texts == 0 && lastName == 0));
    FUZZ_CHECK(!file.readPastLength);
    return 0;
}
