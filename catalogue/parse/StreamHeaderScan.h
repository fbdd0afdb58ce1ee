#pragma once
// Languages of the AVI stream headers found in the first bytes of a file.
// Portable: reads only the bytes it is given.
#include <cstddef>
#include <cstdint>
#include <vector>

struct AudioStreamLanguage {
    int32_t audioOrdinal;   // 1 for the first audio stream header, counting every one
    uint16_t language;      // its language word, never 0
};

struct StreamHeaderLanguages {
    std::vector<AudioStreamLanguage> audio;   // in file order
    // Ordinal of the first audio header whose language is that of the first
    // video header; 0 when there is none.
    int32_t defaultAudioOrdinal = 0;
};

// Looks for "strh" at every byte offset where a whole header up to its language
// word fits; walks no chunk structure. May throw std::bad_alloc.
StreamHeaderLanguages ScanStreamHeaders(const uint8_t* data, size_t size);
