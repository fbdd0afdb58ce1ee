#pragma once
// Matroska files built element by element, for the tests and the fuzz seeds
// of the Matroska reader (portable: nothing of Windows). Sizes are written in
// their shortest form, or in eight bytes where a test asks for it.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "catalogue/parse/MatroskaIds.h"

namespace ebml {

typedef std::vector<uint8_t> Bytes;

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The ID as stored: its length marker is part of its value.
inline Bytes Id(uint32_t id)
{
    Bytes bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) != 0 || shift == 0)
            bytes.push_back(static_cast<uint8_t>(id >> shift));
    return bytes;
}

// A size in 'width' bytes (1..8), or the shortest that holds it (the all-ones
// value of each width means "unknown").
inline Bytes Size(uint64_t size, int width = 0)
{
    if (width == 0)
        for (width = 1; width < 8 && size >= (uint64_t(1) << (7 * width)) - 1; ++width) {
        }
    Bytes bytes(static_cast<size_t>(width));
    uint64_t value = size | uint64_t(1) << (7 * width);
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    return bytes;
}

// The width every element's size is written in; 0: the shortest.
inline int& SizeWidth()
{
    static int width = 0;
    return width;
}

inline Bytes Element(uint32_t id, const Bytes& data) { return Cat({Id(id), Size(data.size(), SizeWidth()), data}); }

inline Bytes Master(uint32_t id, std::initializer_list<Bytes> children) { return Element(id, Cat(children)); }

// An element whose size is "unknown" (all ones, eight bytes).
inline Bytes UnknownSize(uint32_t id, const Bytes& data)
{
    return Cat({Id(id), {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, data});
}

// An unsigned integer in its shortest form, or in 'width' bytes.
inline Bytes Unsigned(uint32_t id, uint64_t value, int width = 0)
{
    Bytes bytes;
    for (int shift = 56; shift >= 0; shift -= 8)
        if (width ? shift < 8 * width : ((value >> shift) != 0 || shift == 0))
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    return Element(id, bytes);
}

inline Bytes Text(uint32_t id, const std::string& text) { return Element(id, Bytes(text.begin(), text.end())); }

inline Bytes Float8(uint32_t id, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes bytes;
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(bits >> shift));
    return Element(id, bytes);
}

inline Bytes Float4(uint32_t id, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Element(id, {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                        static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)});
}

inline Bytes Header(const std::string& docType = "matroska")
{
    return Master(matroska::kEbml, {Unsigned(0x4286, 1), Unsigned(0x42F7, 1), Unsigned(0x42F2, 4),
                                    Unsigned(0x42F3, 8), Text(matroska::kDocType, docType), Unsigned(0x4287, 4),
                                    Unsigned(0x4285, 2)});
}

// A SeekHead entry; the position in eight bytes, so that an entry's size does
// not change with where it points.
inline Bytes Seek(uint32_t id, uint64_t position)
{
    return Master(matroska::kSeek, {Element(matroska::kSeekId, Id(id)), Unsigned(matroska::kSeekPosition, position, 8)});
}

// Where each of the Segment's children starts, from the Segment's data.
inline std::vector<uint64_t> Offsets(const std::vector<Bytes>& children)
{
    std::vector<uint64_t> offsets;
    uint64_t at = 0;
    for (const Bytes& child : children) {
        offsets.push_back(at);
        at += child.size();
    }
    return offsets;
}

inline Bytes Segment(const std::vector<Bytes>& children, bool unknownSize = false)
{
    Bytes data;
    for (const Bytes& child : children)
        data.insert(data.end(), child.begin(), child.end());
    return unknownSize ? UnknownSize(matroska::kSegment, data) : Element(matroska::kSegment, data);
}

// An audio TrackEntry with its number, and what else the test adds.
inline Bytes AudioTrack(uint64_t number, std::initializer_list<Bytes> more = {})
{
    Bytes entry = Cat({Unsigned(matroska::kTrackNumber, number), Unsigned(matroska::kTrackType, 2)});
    for (const Bytes& part : more)
        entry.insert(entry.end(), part.begin(), part.end());
    return Element(matroska::kTrackEntry, entry);
}

inline Bytes AudioFormat(double rate, uint64_t channels, uint64_t bits)
{
    return Master(matroska::kAudio, {Float8(matroska::kSamplingFrequency, rate), Unsigned(matroska::kChannels, channels),
                                     Unsigned(matroska::kBitDepth, bits)});
}

inline Bytes SimpleTag(const std::string& name, const std::string& value)
{
    return Master(matroska::kSimpleTag, {Text(matroska::kTagName, name), Text(matroska::kTagString, value)});
}

}  // namespace ebml
