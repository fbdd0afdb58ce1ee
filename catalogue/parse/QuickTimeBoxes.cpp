/*
 * Decodes one box header into a type and absolute data and end positions, fetching through a
 * range-checked read; a caller walks siblings by passing each box's end as the next position.
 */
#include "QuickTimeBoxes.h"

namespace quicktime {

namespace {
const uint32_t kHeaderBytes = 8;
const uint32_t kLargeHeaderBytes = 16;
}  // namespace

bool ReadBytes(const ByteSource& source, uint64_t position, uint32_t length, uint8_t* buffer)
{
    // Subtracting only once position is within the source avoids the wraparound that position +
    // length could suffer.
    if (!source.read || position > source.length || length > source.length - position)
        return false;
    return length == 0 || source.read(source.context, position, length, buffer);
}

Found ReadBoxHeader(const ByteSource& source, uint64_t position, uint64_t end, bool topLevel, Box* box)
{
    if (position >= end || end - position < kHeaderBytes)
        return Found::End;
    uint64_t room = end - position;
    uint8_t header[kLargeHeaderBytes];
    // One read for either form of header, where the box has room for the longer.
    uint32_t headerBytes = room >= kLargeHeaderBytes ? kLargeHeaderBytes : kHeaderBytes;
    if (!ReadBytes(source, position, headerBytes, header))
        return Found::Broken;
    uint64_t size = Be32(header);
    uint32_t used = kHeaderBytes;
    if (size == 1) {
        // Only 8 bytes were read, so the 64-bit size is not in the buffer.
        if (headerBytes < kLargeHeaderBytes)
            return Found::Broken;
        size = Be64(header + kHeaderBytes);
        used = kLargeHeaderBytes;
    } else if (size == 0) {
        if (!topLevel)
            return Found::End;
        size = room;
    }
    // The lower bound puts box->end past position, so a walk advances: with 100 bytes of room, 8
    // gives an empty box, 7 and 101 fail.
    if (size < used || size > room)
        return Found::Broken;
    std::memcpy(box->type, header + 4, 4);
    box->data = position + used;
    box->end = position + size;
    return Found::Box;
}

}  // namespace quicktime
