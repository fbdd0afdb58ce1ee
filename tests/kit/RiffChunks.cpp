#include "tests/kit/RiffChunks.h"

#include <cstring>

namespace qxtest {

namespace {

const size_t kHeaderBytes = 8;
// Inside a "strh" chunk's data: the stream type at 0, the language at 14.
const size_t kStreamTypeOffset = 0;
const size_t kLanguageOffset = 14;

bool IsListId(const std::string& id) { return id == "RIFF" || id == "LIST"; }

void WalkLevel(const std::vector<uint8_t>& bytes, size_t begin, size_t end, int depth,
               std::vector<RiffChunk>* chunks, bool* broken)
{
    size_t pos = begin;
    while (!*broken && pos + kHeaderBytes <= end) {
        RiffChunk chunk;
        chunk.offset = pos;
        chunk.id.assign(reinterpret_cast<const char*>(&bytes[pos]), 4);
        chunk.size = ReadLe32(bytes, pos + 4);
        size_t data = pos + kHeaderBytes;
        if (chunk.size > end - data) {
            *broken = true;
            return;
        }
        chunk.end = data + chunk.size;
        chunk.depth = depth;
        bool isList = IsListId(chunk.id) && chunk.size >= 4;
        if (isList)
            chunk.listType.assign(reinterpret_cast<const char*>(&bytes[data]), 4);
        chunks->push_back(chunk);
        if (isList)
            WalkLevel(bytes, data + 4, chunk.end, depth + 1, chunks, broken);
        pos = chunk.end + (chunk.size & 1u);
    }
}

}  // namespace

uint32_t ReadLe32(const std::vector<uint8_t>& bytes, size_t offset)
{
    if (offset + 4 > bytes.size())
        return 0;
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

void WriteLe32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4 && offset + i < bytes->size(); ++i)
        (*bytes)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteLe16(std::vector<uint8_t>* bytes, size_t offset, uint16_t value)
{
    for (size_t i = 0; i < 2 && offset + i < bytes->size(); ++i)
        (*bytes)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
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
        size_t data = chunk.offset + kHeaderBytes;
        if (chunk.id != "strh" || chunk.size < kLanguageOffset + 2)
            continue;
        if (std::memcmp(&bytes[data + kStreamTypeOffset], streamType, 4) == 0)
            offsets.push_back(data + kLanguageOffset);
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
