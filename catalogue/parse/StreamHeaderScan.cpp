#include "StreamHeaderScan.h"

#include <cstring>

namespace {

// Offsets from the start of "strh".
const size_t kStreamTypeOffset = 8;
const size_t kLanguageOffset = 22;
const size_t kHeaderBytesRead = kLanguageOffset + 2;

uint16_t ReadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

int32_t ScanStreamHeaders(const uint8_t* data, size_t size, AudioLanguageFound onAudio, void* context)
{
    auto forEach = [data, size](auto visit) {
        if (!data || size < kHeaderBytesRead) return;
        for (size_t k = 0; k + kHeaderBytesRead <= size; ++k) {
            const uint8_t* header = data + k;
            if (std::memcmp(header, "strh", 4) != 0) continue;
            const uint8_t* type = header + kStreamTypeOffset;
            StreamKind kind = std::memcmp(type, "vids", 4) == 0   ? StreamKind::Video
                              : std::memcmp(type, "auds", 4) == 0 ? StreamKind::Audio
                                                                  : StreamKind::Other;
            if (!visit(kind, ReadWord(header + kLanguageOffset))) return;
        }
    };
    return ReportStreamLanguages(forEach, onAudio, context);
}
