#pragma once
// The elements of EBML (the structure of Matroska and WebM files): an
// element's header (its ID and data size, each a variable-length integer),
// the children lying one after another in a span of memory, and their values.
// Portable; nothing allocated.
#include <cstddef>
#include <cstdint>

// An element's ID as stored, its length marker kept (EBML 0x1A45DFA3), and
// its data size; 'unknownSize' when the size's value bits are all ones (an
// element whose end the file does not tell: a streamed Segment or Cluster).
struct EbmlHeader {
    uint32_t id = 0;
    uint64_t size = 0;
    bool unknownSize = false;
    uint32_t headerBytes = 0;  // ID and size
};

// The longest header: a four-byte ID and an eight-byte size.
const uint32_t kEbmlMaxHeaderBytes = 12;

// False when the bytes end before the header does or it is malformed (an ID
// longer than four bytes, a size longer than eight).
bool ParseEbmlHeader(const uint8_t* bytes, size_t available, EbmlHeader* header);

struct EbmlElement {
    uint32_t id;
    const uint8_t* data;
    size_t size;
};

// The children of an element held in memory. Next gives false at the end,
// and also when a header is malformed or a size runs past the span, which
// Broken then tells. A child of unknown size runs to the end of the span.
class EbmlChildren {
public:
    EbmlChildren(const uint8_t* begin, size_t size) : m_begin(begin), m_size(size) {}
    explicit EbmlChildren(const EbmlElement& parent) : m_begin(parent.data), m_size(parent.size) {}

    bool Next(EbmlElement* element);
    bool Broken() const { return m_broken; }

private:
    const uint8_t* m_begin;
    size_t m_size;
    size_t m_pos = 0;
    bool m_broken = false;
};

// An unsigned integer element (at most eight bytes); 'fallback' when empty,
// false when longer than eight bytes.
bool EbmlUnsigned(const EbmlElement& element, uint64_t fallback, uint64_t* value);

// A float element (four or eight bytes); 'fallback' when empty, false for
// any other length.
bool EbmlFloat(const EbmlElement& element, double fallback, double* value);

// A string element's length up to its first null (EBML pads strings with
// nulls).
size_t EbmlTextLength(const EbmlElement& element);
