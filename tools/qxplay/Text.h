#pragma once
#include <windows.h>
#include <string>

namespace qxplay {

// Console output is UTF-8 so that filter and pin names survive any code page.
std::string Utf8(const wchar_t* text);
std::string Utf8(const std::wstring& text);

// "{XXXXXXXX-XXXX-...}" in the registry's spelling.
std::string GuidText(const GUID& guid);

}  // namespace qxplay
