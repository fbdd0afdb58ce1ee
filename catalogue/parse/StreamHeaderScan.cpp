#include "StreamHeaderScan.h"

#include <cstring>

namespace {

// Offsets from the start of "strh".
const size_t kStreamTypeOffset = 8;
const size_t kLanguageOffset = 22;
const size_t kHeaderBytesRead = kLanguageOffset + 2;

uint16_t ReadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

enum class StreamKind { Video, Audio, Other };

// Calls visit(kind, language) for every header in the span; visit returns
// false to stop.
template <class Visit>
void ForEachHeader(const uint8_t* data, size_t size, Visit visit)
{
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
}

}  // namespace

int32_t ScanStreamHeaders(const uint8_t* data, size_t size, AudioLanguageFound onAudio, void* context)
{
    int32_t audioHeaders = 0;
    bool videoSeen = false;
    bool audioLanguageSeen = false;
    uint16_t videoLanguage = 0;   // of the first video header only
    ForEachHeader(data, size, [&](StreamKind kind, uint16_t language) {
        if (kind == StreamKind::Video) {
            if (!videoSeen) videoLanguage = language;
            videoSeen = true;
        } else if (kind == StreamKind::Audio) {
            ++audioHeaders;
            if (language != 0) {
                audioLanguageSeen = true;
                if (onAudio) onAudio(context, audioHeaders, language);
            }
        }
        return true;
    });
    if (!audioLanguageSeen || videoLanguage == 0) return 0;

    // The video header may come after the audio headers, so its language is
    // known only now: a second pass finds the first audio header that has it.
    int32_t ordinal = 0;
    int32_t match = 0;
    ForEachHeader(data, size, [&](StreamKind kind, uint16_t language) {
        if (kind != StreamKind::Audio) return true;
        ++ordinal;
        if (language != videoLanguage) return true;
        match = ordinal;
        return false;
    });
    return match;
}
