#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace qxtest {

struct DialogItem {
    int id = 0;
    std::string className;  // lower case; the predefined classes by name ("button", "static", ...)
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
};

// A dialog resource as its extended template (DIALOGEX) stores it.
struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    WORD pointSize = 0;
    std::string font;
    std::vector<DialogItem> items;
};

// Reads dialog resource id of the module; false, with the reason, when there
// is none or it is not an extended template.
bool ReadDialogTemplate(HMODULE module, int id, DialogTemplate* out, std::string* error);

// The string table entry id of the module, or empty.
std::string ReadStringResource(HMODULE module, int id);

}  // namespace qxtest
