#include "tests/kit/RiffChunks.h"
#include "catalogue/parse/AviStreamHeader.h"
#include "catalogue/parse/RiffChunk.h"

#include <cstring>

namespace qxtest {

namespace {

// Bytes held in memory, as the chunk layer reads a file.
struct VectorReader {
    const std::vector<uint8_t>& bytes;
    bool operator()(uint64_t offset, uint32_t length, uint8_t* buffer) const
    {
        if (offset > bytes.size() || length > bytes.size() - offset)
            return false;
        std::memcpy(buffer, bytes.data() + offset, length);
        return true;
    }
};

// A LIST too short for its type is kept as a plain chunk; the walk stops at
// a chunk that does not fit.
void WalkLevel(const std::vector<uint8_t>& bytes, size_t begin, size_t end, int depth,
               std::vector<RiffChunk>* chunks, bool* broken)
{
    VectorReader read{bytes};
    uint64_t pos = begin;
    while (!*broken) {
        riff::FileChunk header;
        riff::ChunkError error = riff::ReadChunkAt(read, pos, end, &header);
        if (error != riff::ChunkError::None && error != riff::ChunkError::ListTooShort) {
            *broken = error != riff::ChunkError::End && error != riff::ChunkError::Truncated;
            return;
        }
        RiffChunk chunk;
        chunk.offset = static_cast<size_t>(pos);
        chunk.id.assign(reinterpret_cast<const char*>(header.id), 4);
        chunk.size = header.size;
        chunk.end = static_cast<size_t>(header.dataEnd);
        chunk.depth = depth;
        // The file's own RIFF chunk holds a form type as a LIST holds its list type.
        bool isList = header.isList || (chunk.id == "RIFF" && chunk.size >= riff::kListTypeBytes);
        if (isList)
            chunk.listType.assign(reinterpret_cast<const char*>(&bytes[header.data]), 4);
        chunks->push_back(chunk);
        if (isList)
            WalkLevel(bytes, static_cast<size_t>(header.data) + riff::kListTypeBytes, chunk.end, depth + 1, chunks,
                      broken);
        pos = header.Next();
    }
}

}  // namespace

uint32_t ReadLe32(const std::vector<uint8_t>& bytes, size_t offset)
{
    if (offset + 4 > bytes.size())
        return 0;
    return riff::ReadLe32(&bytes[offset]);
}

void WriteLe32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value)
{
    uint8_t le[4];
    riff::WriteLe32(le, value);
    for (size_t i = 0; i < 4 && offset + i < bytes->size(); ++i)
        (*bytes)[offset + i] = le[i];
}

void WriteLe16(std::vector<uint8_t>* bytes, size_t offset, uint16_t value)
{
    uint8_t le[2];
    riff::WriteLe16(le, value);
    for (size_t i = 0; i < 2 && offset + i < bytes->size(); ++i)
        (*bytes)[offset + i] = le[i];
}

std::vector<RiffChunk> WalkRiff(const std::vector<uint8_t>& bytes)
{
    std::vector<RiffChunk> chunks;
    bool broken = false;
    WalkLevel(bytes, 0, bytes.size(), 0, &chunks, &broken);
    return chunks;
}

std::vector<size_t> LanguageWordOffsets(const std::vector<uint8_t>& bytes, const char* streamType)
{
    std::vector<size_t> offsets;
    for (const RiffChunk& chunk : WalkRiff(bytes)) {
        size_t data = chunk.offset + riff::kChunkHeaderBytes;
        if (chunk.id != "strh" || chunk.size < strh::kMinBytes)
            continue;
        if (riff::Is(&bytes[data + strh::kStreamTypeOffset], streamType))
            offsets.push_back(data + strh::kLanguageOffset);
    }
    return offsets;
}

const RiffChunk* FindChunk(const std::vector<RiffChunk>& chunks, const char* id, const char* listType, size_t nth)
{
    for (const RiffChunk& chunk : chunks) {
        if (chunk.id != id || (listType && chunk.listType != listType))
            continue;
        if (nth-- == 0)
            return &chunk;
    }
    return nullptr;
}

}  // namespace qxtest
