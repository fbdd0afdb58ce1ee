#pragma once
// Languages of the AVI stream headers found in the first bytes of a file.
// Portable: reads only the bytes it is given and allocates nothing.
#include <cstddef>
#include <cstdint>

// Called for every audio stream header whose language word is not 0, in file
// order. audioOrdinal is 1 for the first audio header, counting every one.
typedef void (*AudioLanguageFound)(void* context, int32_t audioOrdinal, uint16_t language);

// Looks for "strh" at every byte offset where a whole header up to its language
// word fits; walks no chunk structure. Reports the audio languages through
// onAudio (which may be null), then returns the ordinal of the first audio
// header whose language is that of the first video header, or 0 when the first
// video header has language 0, there is none, or no audio header matches.
int32_t ScanStreamHeaders(const uint8_t* data, size_t size, AudioLanguageFound onAudio, void* context);
