/*
 * Decodes EBML from memory: a header gives an ID and a data size, and the walk turns each header
 * into an element that points into the caller's bytes. Those elements then go to the value
 * readers, which combine big-endian bytes into numbers or measure text. Nothing is copied, so the
 * span must outlive the elements taken from it. A caller that must tell a clean end from damage
 * asks Broken after Next gives false.
 */
#include "EbmlElement.h"

#include <cstring>

namespace {

// The length of a variable-length integer from its first byte: one more than
// the leading zero bits; 0 when there are more than 'longest' bytes.
uint32_t VintLength(uint8_t first, uint32_t longest)
{
    // The highest set bit marks the length: 0x1A is 0001 1010, so four bytes, while 0x80 and above
    // is one.
    for (uint32_t length = 1; length <= longest; ++length)
        if (first & (0x80u >> (length - 1)))
            return length;
    return 0;
}

}  // namespace

bool ParseEbmlHeader(const uint8_t* bytes, size_t available, EbmlHeader* header)
{
    if (available < 1)
        return false;
    uint32_t idBytes = VintLength(bytes[0], 4);
    // One byte past the ID must exist before the size's first byte is looked at.
    if (idBytes == 0 || available < idBytes + 1u)
        return false;
    uint32_t id = 0;
    for (uint32_t i = 0; i < idBytes; ++i)
        id = id << 8 | bytes[i];

    const uint8_t* size = bytes + idBytes;
    uint32_t sizeBytes = VintLength(size[0], 8);
    if (sizeBytes == 0 || available < idBytes + sizeBytes)
        return false;
    // The first byte's value bits lie after its length marker.
    uint64_t value = size[0] & (0xFFu >> sizeBytes);
    // Grows in step with the value, since all ones depends on the length: the single byte 0xFF is
    // unknown, but 0x40 0x7F is a plain 127, its all ones being 0x3FFF.
    uint64_t allOnes = 0xFFu >> sizeBytes;
    for (uint32_t i = 1; i < sizeBytes; ++i) {
        value = value << 8 | size[i];
        allOnes = allOnes << 8 | 0xFFu;
    }
    header->id = id;
    header->unknownSize = value == allOnes;
    header->size = header->unknownSize ? 0 : value;
    header->headerBytes = idBytes + sizeBytes;
    return true;
}

bool EbmlChildren::Next(EbmlElement* element)
{
    if (m_broken || m_pos >= m_size)
        return false;
    EbmlHeader header;
    if (!ParseEbmlHeader(m_begin + m_pos, m_size - m_pos, &header)) {
        m_broken = true;
        return false;
    }
    size_t data = m_pos + header.headerBytes;
    // Cannot wrap, because the header was parsed from within these same bytes.
    size_t left = m_size - data;
    if (header.unknownSize)
        header.size = left;
    // Compared in 64 bits before the cast to size_t, so a huge size cannot be narrowed into one
    // that fits.
    if (header.size > left) {
        m_broken = true;
        return false;
    }
    element->id = header.id;
    element->data = m_begin + data;
    element->size = static_cast<size_t>(header.size);
    m_pos = data + element->size;
    return true;
}

bool EbmlUnsigned(const EbmlElement& element, uint64_t fallback, uint64_t* value)
{
    if (element.size > 8)
        return false;
    if (element.size == 0) {
        *value = fallback;
        return true;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < element.size; ++i)
        v = v << 8 | element.data[i];
    *value = v;
    return true;
}

bool EbmlFloat(const EbmlElement& element, double fallback, double* value)
{
    if (element.size == 0) {
        *value = fallback;
        return true;
    }
    uint64_t bits = 0;
    if (element.size != 4 && element.size != 8)
        return false;
    for (size_t i = 0; i < element.size; ++i)
        bits = bits << 8 | element.data[i];
    if (element.size == 4) {
        // The bytes were gathered big-endian into an integer; copying its bits gives the float on
        // either byte order.
        uint32_t narrow = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &narrow, sizeof f);
        *value = f;
    } else {
        std::memcpy(value, &bits, sizeof *value);
    }
    return true;
}

size_t EbmlTextLength(const EbmlElement& element)
{
    const void* end = std::memchr(element.data, 0, element.size);
    return end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - element.data) : element.size;
}
