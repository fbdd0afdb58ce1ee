/*
 * Turns UTF-16 text into UTF-8, and GUIDs into braced hexadecimal, for printing.
 */
#include "Text.h"

#include <cstdio>

namespace qxplay {

std::string Utf8(const wchar_t* text) {
    if (!text || !*text) return std::string();
    // The first call only measures. Given -1, it counts the terminator too: "abc" yields 4, the
    // buffer holds all 4, and the resize cuts it back to 3.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}

std::string Utf8(const std::wstring& text) { return Utf8(text.c_str()); }

std::string GuidText(const GUID& guid) {
    // The text takes 38 characters and a terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3,
                  guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return buf;
}

}  // namespace qxplay
