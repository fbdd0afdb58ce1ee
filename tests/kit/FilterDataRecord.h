#pragma once
#include <windows.h>
#include <vector>

namespace qxtest {

// The binary "FilterData" value that the filter mapper writes for a filter
// of its category: a version-2 record with the merit, then one record per pin
// (flags, instance count, media types as offsets of GUIDs within the value).
struct FilterDataType {
    GUID major = {};
    GUID subtype = {};
};

struct FilterDataPin {
    DWORD flags = 0;  // REG_PINFLAG_B_*
    DWORD instances = 0;
    std::vector<FilterDataType> types;
    DWORD mediums = 0;
};

struct FilterDataRecord {
    DWORD version = 0;
    DWORD merit = 0;
    std::vector<FilterDataPin> pins;
};

// False when the bytes are not such a record: too short, a pin or type record
// whose tag is not the expected one, or an offset that points outside the value.
bool ParseFilterData(const std::vector<BYTE>& bytes, FilterDataRecord* record);

}  // namespace qxtest
