#include "tests/kit/FilterDataRecord.h"
#include <cstring>

namespace qxtest {

namespace {

// Reads little-endian values at positions checked against the end.
class Reader {
public:
    explicit Reader(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}

    bool Dword(size_t at, DWORD* value) const
    {
        if (at > m_bytes.size() || m_bytes.size() - at < 4)
            return false;
        *value = static_cast<DWORD>(m_bytes[at]) | static_cast<DWORD>(m_bytes[at + 1]) << 8 |
                 static_cast<DWORD>(m_bytes[at + 2]) << 16 | static_cast<DWORD>(m_bytes[at + 3]) << 24;
        return true;
    }
    bool Guid(size_t at, GUID* value) const
    {
        if (at > m_bytes.size() || m_bytes.size() - at < sizeof(GUID))
            return false;
        std::memcpy(value, m_bytes.data() + at, sizeof(GUID));
        return true;
    }
    // A four-character tag whose first character is the record's index digit.
    bool Tag(size_t at, unsigned index, const char* rest) const
    {
        if (at > m_bytes.size() || m_bytes.size() - at < 4)
            return false;
        return m_bytes[at] == '0' + index % 10 && std::memcmp(m_bytes.data() + at + 1, rest, 3) == 0;
    }

private:
    const std::vector<BYTE>& m_bytes;
};

const size_t kHeaderBytes = 16;
const size_t kPinBytes = 24;
const size_t kTypeBytes = 16;

}  // namespace

bool ParseFilterData(const std::vector<BYTE>& bytes, FilterDataRecord* record)
{
    if (!record)
        return false;
    Reader in(bytes);
    FilterDataRecord parsed;
    DWORD pinCount = 0;
    if (!in.Dword(0, &parsed.version) || !in.Dword(4, &parsed.merit) || !in.Dword(8, &pinCount))
        return false;
    if (pinCount > bytes.size() / kPinBytes)
        return false;
    size_t at = kHeaderBytes;
    for (DWORD p = 0; p < pinCount; p++) {
        FilterDataPin pin;
        DWORD typeCount = 0;
        if (!in.Tag(at, p, "pi3") || !in.Dword(at + 4, &pin.flags) || !in.Dword(at + 8, &pin.instances) ||
            !in.Dword(at + 12, &typeCount) || !in.Dword(at + 16, &pin.mediums))
            return false;
        if (typeCount > bytes.size() / kTypeBytes || pin.mediums > bytes.size() / 4)
            return false;
        at += kPinBytes;
        for (DWORD t = 0; t < typeCount; t++) {
            DWORD majorAt = 0, subtypeAt = 0;
            FilterDataType type;
            if (!in.Tag(at, t, "ty3") || !in.Dword(at + 8, &majorAt) || !in.Dword(at + 12, &subtypeAt) ||
                !in.Guid(majorAt, &type.major) || !in.Guid(subtypeAt, &type.subtype))
                return false;
            pin.types.push_back(type);
            at += kTypeBytes;
        }
        at += 4 * static_cast<size_t>(pin.mediums);  // offsets of the mediums, not read
        parsed.pins.push_back(pin);
    }
    *record = parsed;
    return true;
}

}  // namespace qxtest
