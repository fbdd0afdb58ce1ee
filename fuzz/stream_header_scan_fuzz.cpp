// ScanStreamHeaders over arbitrary bytes: the first bytes of a file as the
// source filter reads them. libFuzzer's buffer is exactly 'size' bytes long,
// so the address sanitizer sees any read past the span.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "LanguageChecks.h"
#include "catalogue/parse/StreamHeaderScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<FoundLanguage> found;
    int32_t match = ScanStreamHeaders(data, size, RecordLanguage, &found);
    CheckLanguages(found, match);

    // Without a callback the answer is the same.
    FUZZ_CHECK(ScanStreamHeaders(data, size, nullptr, nullptr) == match);
    FUZZ_CHECK(ScanStreamHeaders(nullptr, size, RecordLanguage, &found) == 0);
    return 0;
}
