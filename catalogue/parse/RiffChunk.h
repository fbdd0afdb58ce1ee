#pragma once
// The RIFF chunk layout that the AVI readers and writers share: a
// four-character code, a 32-bit little-endian size, the data, a pad byte to
// an even offset; a "RIFF" or "LIST" chunk's data starts with its form or
// list type.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace riff {

const uint32_t kChunkHeaderBytes = 8;
const uint32_t kListTypeBytes = 4;
// "RIFF", size, "AVI ": what the first bytes of an AVI file are.
const uint32_t kFormHeaderBytes = kChunkHeaderBytes + kListTypeBytes;

inline uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline bool Is(const uint8_t* code, const char* fourCC)
{
    return std::memcmp(code, fourCC, 4) == 0;
}

// Whether a file's first bytes are those of a RIFF "AVI " form, whatever its
// name says.
inline bool IsAviForm(const uint8_t* bytes, size_t length)
{
    return length >= kFormHeaderBytes && Is(bytes, "RIFF") && Is(bytes + kChunkHeaderBytes, "AVI ");
}

}  // namespace riff
