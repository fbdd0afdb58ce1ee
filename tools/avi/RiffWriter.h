#pragma once
// A growing little-endian byte buffer with nested RIFF chunks whose sizes are
// filled in when each chunk is closed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace avi {

class RiffWriter {
public:
    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void FourCC(const char* code);          // exactly four characters
    void Bytes(const uint8_t* data, size_t size);
    void Zeros(size_t count);

    // Opens a chunk ("strh") or a list ("LIST" + "hdrl"); returns the offset of
    // the chunk's own four-character code, the handle for EndChunk.
    size_t BeginChunk(const char* code);
    size_t BeginList(const char* listCode, const char* listType);
    // Writes the size of the chunk opened at 'start' and pads it to even length.
    void EndChunk(size_t start);

    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t>& Data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace avi
