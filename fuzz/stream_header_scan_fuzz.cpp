// ScanStreamHeaders over arbitrary bytes: the first bytes of a file as the
// source filter reads them. libFuzzer's buffer is exactly 'size' bytes long,
// so the address sanitizer sees any read past the span.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "catalogue/parse/StreamHeaderScan.h"

namespace {

struct Found {
    int32_t ordinal;
    uint16_t language;
};

void Record(void* context, int32_t audioOrdinal, uint16_t language)
{
    static_cast<std::vector<Found>*>(context)->push_back({audioOrdinal, language});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Found> found;
    int32_t match = ScanStreamHeaders(data, size, Record, &found);

    // Languages 0 are not reported; ordinals count up from 1 in file order.
    int32_t previous = 0;
    for (const Found& f : found) {
        FUZZ_CHECK(f.language != 0);
        FUZZ_CHECK(f.ordinal > previous);
        previous = f.ordinal;
    }

    // The match is the first header with the video's language, which is never
    // 0, so it was reported, and no reported header before it has that language.
    FUZZ_CHECK(match >= 0);
    if (match != 0) {
        size_t at = 0;
        while (at < found.size() && found[at].ordinal != match)
            ++at;
        FUZZ_CHECK(at < found.size());
        for (size_t k = 0; k < at; ++k)
            FUZZ_CHECK(found[k].language != found[at].language);
    }

    // Without a callback the answer is the same.
    FUZZ_CHECK(ScanStreamHeaders(data, size, nullptr, nullptr) == match);
    FUZZ_CHECK(ScanStreamHeaders(nullptr, size, Record, &found) == 0);
    return 0;
}
