#pragma once
// The chunk tree of a well-formed RIFF file, so that tests know where every
// chunk and every stream header's language word lies: the whole tree at once,
// where the module and the editor read only the headers they need, through
// the chunk layer they share (catalogue/parse/RiffChunk.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

struct RiffChunk {
    size_t offset = 0;     // of the four-character code
    std::string id;        // "RIFF", "LIST", "strh", ...
    std::string listType;  // of RIFF and LIST chunks, otherwise empty
    uint32_t size = 0;     // as written in the chunk header
    size_t end = 0;        // one past the data, pad byte left out
    int depth = 0;         // 0 for the RIFF chunk
};

// Every chunk in file order (a list before its children). Stops at the first
// chunk that does not fit its parent; a well-formed file is walked whole.
std::vector<RiffChunk> WalkRiff(const std::vector<uint8_t>& bytes);

// The offset of the language word of every "strh" whose stream type is the
// one given ("auds", "vids"), in file order.
std::vector<size_t> LanguageWordOffsets(const std::vector<uint8_t>& bytes, const char* streamType);

// The first chunk with this id (and list type, when given), or null.
const RiffChunk* FindChunk(const std::vector<RiffChunk>& chunks, const char* id, const char* listType = nullptr,
                           size_t nth = 0);

uint32_t ReadLe32(const std::vector<uint8_t>& bytes, size_t offset);
void WriteLe32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value);
void WriteLe16(std::vector<uint8_t>* bytes, size_t offset, uint16_t value);

}  // namespace qxtest
