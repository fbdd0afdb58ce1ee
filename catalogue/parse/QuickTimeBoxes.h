#pragma once
// The boxes of a QuickTime or MP4 file read one header at a time through an
// ByteSource: 32-bit size and type, a 64-bit size after them when the
// 32-bit size is 1, and at the top level a size of 0 for a box that runs to
// the end of the file. Every box must lie within the box (or the file)
// around it.
#include <cstdint>
#include <cstring>

#include "catalogue/parse/ByteSource.h"

namespace quicktime {

inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t Be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}
inline uint64_t Be64(const uint8_t* p) { return static_cast<uint64_t>(Be32(p)) << 32 | Be32(p + 4); }
inline bool Is(const uint8_t* type, const char* fourCC) { return std::memcmp(type, fourCC, 4) == 0; }

struct Box {
    uint8_t type[4] = {};
    uint64_t data = 0;  // position of the data, after the header
    uint64_t end = 0;   // position after the box
    uint64_t Bytes() const { return end - data; }
};

enum class Found { Box, End, Broken };

// The box whose header lies at 'position', inside a box (or file) ending at
// 'end'. End when no header fits before 'end' (QuickTime's user data may end
// in a 32-bit zero), or at a size of 0 inside a box, which also ends a list;
// Broken when a read fails or the size is below its header or passes 'end'.
Found ReadBoxHeader(const ByteSource& source, uint64_t position, uint64_t end, bool topLevel, Box* box);

// Exactly 'length' bytes at 'position'; false past the source's length.
bool ReadBytes(const ByteSource& source, uint64_t position, uint32_t length, uint8_t* buffer);

}  // namespace quicktime
