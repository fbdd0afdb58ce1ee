#pragma once
// A file held in a vector, for the editor's portable walk and patch in the
// tests (native ones too: this header needs nothing of Windows).
#include <cstring>
#include <vector>

#include "tools/qxavilng/AviLanguagePatch.h"

namespace qxtest {

class VectorByteFile : public avilng::ByteFile {
public:
    explicit VectorByteFile(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Size(uint64_t* size) override
    {
        *size = m_bytes.size();
        return true;
    }
    bool ReadAt(uint64_t offset, void* buffer, size_t bytes) override
    {
        if (!Holds(offset, bytes))
            return false;
        std::memcpy(buffer, m_bytes.data() + offset, bytes);
        return true;
    }
    bool WriteAt(uint64_t offset, const void* data, size_t bytes) override
    {
        if (!Holds(offset, bytes))
            return false;
        std::memcpy(m_bytes.data() + offset, data, bytes);
        return true;
    }

private:
    bool Holds(uint64_t offset, size_t bytes) const
    {
        return offset <= m_bytes.size() && bytes <= m_bytes.size() - offset;
    }

    std::vector<uint8_t>& m_bytes;
};

}  // namespace qxtest
