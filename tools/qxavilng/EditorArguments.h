#pragma once
// The numbers of the editor's command line: the default track's language
// identifier, then one identifier per track, each in signed decimal as the
// switcher's save prompt writes them.
#include <cstdint>
#include <string>
#include <vector>

namespace avilng {

struct EditorRequest {
    uint32_t defaultId = 0;
    std::vector<uint32_t> trackIds;   // in track order
};

// numbers[0] is the default identifier, the rest the tracks'. Each must be a
// whole decimal number, with an optional sign, from -2147483648 to 4294967295
// (an LCID printed as signed or as unsigned). False with *error naming the
// argument otherwise.
bool ParseEditorNumbers(const std::vector<std::string>& numbers, EditorRequest* request, std::string* error);

// One identifier; false for anything but a whole number in the range above.
bool ParseIdentifier(const std::string& text, uint32_t* value);

}  // namespace avilng
