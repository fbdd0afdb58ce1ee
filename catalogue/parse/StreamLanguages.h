#pragma once
// What the stream headers' language words give, however the headers were
// found: shared by the byte scan and the chunk walk so that both report alike.
#include <cstdint>

enum class StreamKind { Video, Audio, Other };

// Called for every audio stream header whose language word is not 0, in file
// order. audioOrdinal is 1 for the first audio header, counting every one.
typedef void (*AudioLanguageFound)(void* context, int32_t audioOrdinal, uint16_t language);

// forEach(visit) calls visit(kind, language) for every stream header in file
// order and stops when visit returns false; it may be run twice. Reports the
// audio languages through onAudio (which may be null), then returns the
// ordinal of the first audio header whose language is that of the first
// video header, or 0 when that language is 0, there is no video header, no
// audio language was reported or no audio header matches.
template <class ForEach>
int32_t ReportStreamLanguages(ForEach forEach, AudioLanguageFound onAudio, void* context)
{
    int32_t audioHeaders = 0;
    bool videoSeen = false;
    bool audioLanguageSeen = false;
    uint16_t videoLanguage = 0;  // of the first video header only
    forEach([&](StreamKind kind, uint16_t language) {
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
    forEach([&](StreamKind kind, uint16_t language) {
        if (kind != StreamKind::Audio) return true;
        ++ordinal;
        if (language != videoLanguage) return true;
        match = ordinal;
        return false;
    });
    return match;
}
