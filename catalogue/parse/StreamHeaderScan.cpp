/*
 * Finds AVI stream headers by comparing four bytes at each offset, and passes their kind and
 * language to ReportStreamLanguages.
 */
#include "StreamHeaderScan.h"
#include "catalogue/parse/AviStreamHeader.h"

#include <cstring>

namespace {

// From the start of "strh" to the end of its language word.
const size_t kHeaderBytesRead = riff::kChunkHeaderBytes + strh::kMinBytes;

}  // namespace

int32_t ScanStreamHeaders(const uint8_t* data, size_t size, AudioLanguageFound onAudio, void* context)
{
    // Holds no position between calls, so the second pass that ReportStreamLanguages may make
    // starts again from offset 0.
    auto forEach = [data, size](auto visit) {
        if (!data || size < kHeaderBytesRead) return;
        for (size_t k = 0; k + kHeaderBytesRead <= size; ++k) {
            const uint8_t* header = data + k;
            if (std::memcmp(header, "strh", 4) != 0) continue;
            const uint8_t* fields = header + riff::kChunkHeaderBytes;
            if (!visit(strh::KindOf(fields), strh::LanguageOf(fields))) return;
        }
    };
    return ReportStreamLanguages(forEach, onAudio, context);
}
