#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace qxtest {

// Reads of the registry in the test program's own view (a 32-bit program sees
// the 32-bit view), as the module's registration wrote it.

// A string value; an empty name reads the key's default value. ERROR_SUCCESS
// or the registry's error; a value that is not a string gives ERROR_INVALID_DATA.
LONG ReadRegistryString(HKEY root, const std::wstring& key, const wchar_t* name, std::wstring* value);
// A binary value, whole.
LONG ReadRegistryBinary(HKEY root, const std::wstring& key, const wchar_t* name, std::vector<BYTE>* value);
bool RegistryKeyExists(HKEY root, const std::wstring& key);
// Number of subkeys; -1 when the key cannot be opened.
int CountRegistrySubkeys(HKEY root, const std::wstring& key);

}  // namespace qxtest
