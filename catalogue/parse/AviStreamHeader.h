#pragma once
// The fields of an AVI stream header ("strh" chunk data) that the readers and
// the editor use: the stream type at 0, the language word at 14.
#include <cstdint>

#include "catalogue/parse/RiffChunk.h"
#include "catalogue/parse/StreamLanguages.h"

namespace strh {

const uint32_t kStreamTypeOffset = 0;
const uint32_t kLanguageOffset = 14;
// A header this long holds the language word.
const uint32_t kMinBytes = kLanguageOffset + 2;

inline StreamKind KindOf(const uint8_t* data)
{
    if (riff::Is(data + kStreamTypeOffset, "vids"))
        return StreamKind::Video;
    if (riff::Is(data + kStreamTypeOffset, "auds"))
        return StreamKind::Audio;
    return StreamKind::Other;
}

inline uint16_t LanguageOf(const uint8_t* data)
{
    return riff::ReadLe16(data + kLanguageOffset);
}

}  // namespace strh
