#include "RiffWriter.h"
#include "catalogue/parse/RiffChunk.h"

namespace avi {

void RiffWriter::U8(uint8_t v) { m_bytes.push_back(v); }

void RiffWriter::U16(uint16_t v)
{
    uint8_t le[2];
    riff::WriteLe16(le, v);
    Bytes(le, sizeof le);
}

void RiffWriter::U32(uint32_t v)
{
    uint8_t le[4];
    riff::WriteLe32(le, v);
    Bytes(le, sizeof le);
}

void RiffWriter::FourCC(const char* code)
{
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(code[i]));
}

void RiffWriter::Bytes(const uint8_t* data, size_t size)
{
    m_bytes.insert(m_bytes.end(), data, data + size);
}

void RiffWriter::Zeros(size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }

size_t RiffWriter::BeginChunk(const char* code)
{
    size_t start = m_bytes.size();
    m_bytes.resize(start + riff::kChunkHeaderBytes);
    riff::WriteChunkHeader(&m_bytes[start], code, 0);
    return start;
}

size_t RiffWriter::BeginList(const char* listCode, const char* listType)
{
    size_t start = BeginChunk(listCode);
    FourCC(listType);
    return start;
}

void RiffWriter::EndChunk(size_t start)
{
    uint32_t size = static_cast<uint32_t>(m_bytes.size() - start - riff::kChunkHeaderBytes);
    riff::WriteLe32(&m_bytes[start + 4], size);
    if (size & 1) U8(0);
}

}  // namespace avi
