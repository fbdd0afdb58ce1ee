#pragma once
// Languages of the AVI stream headers found in the first bytes of a file.
// Portable: reads only the bytes it is given and allocates nothing.
#include <cstddef>
#include <cstdint>

#include "catalogue/parse/StreamLanguages.h"

// Looks for "strh" at every byte offset where a whole header up to its language
// word fits; walks no chunk structure. Reports as ReportStreamLanguages does.
int32_t ScanStreamHeaders(const uint8_t* data, size_t size, AudioLanguageFound onAudio, void* context);
