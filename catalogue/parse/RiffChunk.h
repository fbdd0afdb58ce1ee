#pragma once
// The RIFF chunk layout, read and written in one place for the module's
// header walk, the tag editor, the test movies' writer and the tests: a
// four-character code, a 32-bit little-endian size, the data, a pad byte to
// an even offset; a "LIST" chunk's data starts with its list type. Every size
// is checked against the end of what holds the chunk before anything inside
// it is read. Portable: no file, only bytes or a read function.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace riff {

const uint32_t kChunkHeaderBytes = 8;
const uint32_t kListTypeBytes = 4;
// "RIFF", its size and its form: the first bytes of an AVI file.
const uint32_t kFormHeaderBytes = kChunkHeaderBytes + kListTypeBytes;

inline uint16_t ReadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline void WriteLe16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteLe32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline bool Is(const uint8_t* code, const char* fourCC)
{
    return std::memcmp(code, fourCC, 4) == 0;
}

// A chunk header: its code and its size, the size filled in later by a writer.
inline void WriteChunkHeader(uint8_t* p, const char* fourCC, uint32_t size)
{
    std::memcpy(p, fourCC, 4);
    WriteLe32(p + 4, size);
}

// Whether a file's first bytes are those of a RIFF "AVI " form, whatever its
// name says.
inline bool IsAviForm(const uint8_t* bytes, size_t length)
{
    return length >= kFormHeaderBytes && Is(bytes, "RIFF") && Is(bytes + kChunkHeaderBytes, "AVI ");
}

// ---- Chunks in memory ----

struct SpanChunk {
    const uint8_t* id;
    const uint8_t* data;
    uint32_t size;
    bool IsList(const char* type) const { return Is(id, "LIST") && size >= kListTypeBytes && Is(data, type); }
};

// The chunks lying one after another in a span of memory. Next gives false at
// the end, and also when a chunk header or size runs past the span or a LIST
// cannot hold its list type, which Broken then tells.
class SpanChunks {
public:
    SpanChunks(const uint8_t* begin, size_t size) : m_begin(begin), m_size(size) {}
    // The children of a list.
    explicit SpanChunks(const SpanChunk& list)
        : m_begin(list.data + kListTypeBytes), m_size(list.size - kListTypeBytes)
    {
    }

    bool Next(SpanChunk* chunk)
    {
        if (m_broken || m_pos >= m_size)
            return false;
        if (m_size - m_pos < kChunkHeaderBytes)
            return Break();
        const uint8_t* header = m_begin + m_pos;
        uint32_t size = ReadLe32(header + 4);
        if (size > m_size - m_pos - kChunkHeaderBytes)
            return Break();
        if (Is(header, "LIST") && size < kListTypeBytes)
            return Break();
        chunk->id = header;
        chunk->data = header + kChunkHeaderBytes;
        chunk->size = size;
        // Chunks start on even offsets; a writer may leave out the pad byte of
        // a list's last chunk.
        size_t next = m_pos + kChunkHeaderBytes + size + (size & 1u);
        m_pos = next > m_size ? m_size : next;
        return true;
    }
    bool Broken() const { return m_broken; }

private:
    bool Break()
    {
        m_broken = true;
        return false;
    }

    const uint8_t* m_begin;
    size_t m_size;
    size_t m_pos = 0;
    bool m_broken = false;
};

// The first child of a list with this code, or false.
inline bool FindChild(const SpanChunk& list, const char* fourCC, SpanChunk* found)
{
    SpanChunks children(list);
    while (children.Next(found)) {
        if (Is(found->id, fourCC))
            return true;
    }
    return false;
}

// ---- Chunks of a file, read one header at a time ----

struct FileChunk {
    uint8_t id[4] = {};
    uint8_t listType[4] = {};  // for a LIST that can hold one
    uint32_t size = 0;
    uint64_t data = 0;         // first byte after the chunk header
    uint64_t dataEnd = 0;      // one past the last data byte, as the size says
    bool isList = false;
    // Where the next chunk starts, pad byte included.
    uint64_t Next() const { return dataEnd + (size & 1u); }
};

enum class ChunkError {
    None,
    End,           // no chunk left before the end
    Truncated,     // fewer bytes left than a chunk header
    ReadFailed,
    PastEnd,       // the size runs past the end; the header is filled in all the same
    ListTooShort,  // a LIST whose size cannot hold its list type; filled in as a plain chunk
};

// The chunk header at a position, bounded by the end of what holds it, in one
// read: the list type comes with it when the bytes are there. read(position,
// length, buffer) reads exactly that many bytes or gives false.
template <class Read>
ChunkError ReadChunkAt(Read& read, uint64_t position, uint64_t end, FileChunk* chunk)
{
    *chunk = FileChunk();
    if (position >= end)
        return ChunkError::End;
    if (end - position < kChunkHeaderBytes)
        return ChunkError::Truncated;
    uint8_t header[kChunkHeaderBytes + kListTypeBytes];
    uint32_t bytes = end - position >= sizeof header ? sizeof header : kChunkHeaderBytes;
    if (!read(position, bytes, header))
        return ChunkError::ReadFailed;
    std::memcpy(chunk->id, header, 4);
    chunk->size = ReadLe32(header + 4);
    chunk->data = position + kChunkHeaderBytes;
    chunk->dataEnd = chunk->data + chunk->size;
    bool list = Is(header, "LIST");
    if (list && chunk->size >= kListTypeBytes && bytes == sizeof header) {
        std::memcpy(chunk->listType, header + kChunkHeaderBytes, kListTypeBytes);
        chunk->isList = true;
    }
    if (chunk->size > end - chunk->data)
        return ChunkError::PastEnd;
    if (list && chunk->size < kListTypeBytes)
        return ChunkError::ListTooShort;
    return ChunkError::None;
}

// The chunks one after another between two positions of a file. A chunk that
// does not fit ends the walk, and Next gives false with its error.
template <class Read>
class FileChunks {
public:
    FileChunks(Read& read, uint64_t begin, uint64_t end) : m_read(read), m_pos(begin), m_end(end) {}

    bool Next(FileChunk* chunk, ChunkError* error)
    {
        *error = ReadChunkAt(m_read, m_pos, m_end, chunk);
        if (*error != ChunkError::None) {
            if (*error == ChunkError::End)
                *error = ChunkError::None;
            m_pos = m_end;
            return false;
        }
        // A writer may leave out the pad byte of a list's last chunk.
        uint64_t next = chunk->Next();
        m_pos = next > m_end ? m_end : next;
        return true;
    }

private:
    Read& m_read;
    uint64_t m_pos;
    uint64_t m_end;
};

}  // namespace riff
