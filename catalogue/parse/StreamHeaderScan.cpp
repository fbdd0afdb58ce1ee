#include "StreamHeaderScan.h"

#include <cstring>

namespace {

// Offsets from the start of "strh".
const size_t kStreamTypeOffset = 8;
const size_t kLanguageOffset = 22;
const size_t kHeaderBytesRead = kLanguageOffset + 2;

uint16_t ReadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

StreamHeaderLanguages ScanStreamHeaders(const uint8_t* data, size_t size)
{
    StreamHeaderLanguages result;
    if (!data || size < kHeaderBytesRead) return result;

    int32_t audioHeaders = 0;
    bool videoSeen = false;
    uint16_t videoLanguage = 0;   // of the first video header only
    for (size_t k = 0; k + kHeaderBytesRead <= size; ++k) {
        const uint8_t* header = data + k;
        if (std::memcmp(header, "strh", 4) != 0) continue;
        const uint8_t* type = header + kStreamTypeOffset;
        uint16_t language = ReadWord(header + kLanguageOffset);
        if (std::memcmp(type, "vids", 4) == 0) {
            if (!videoSeen) videoLanguage = language;
            videoSeen = true;
        } else if (std::memcmp(type, "auds", 4) == 0) {
            ++audioHeaders;
            if (language != 0) result.audio.push_back({audioHeaders, language});
        }
    }

    // The audio header that shares the video's language carries a non-zero
    // word, so it is in the list: the first match there is the one a second
    // pass over the bytes would find.
    if (videoLanguage != 0) {
        for (const AudioStreamLanguage& a : result.audio) {
            if (a.language == videoLanguage) {
                result.defaultAudioOrdinal = a.audioOrdinal;
                break;
            }
        }
    }
    return result;
}
