#pragma once
#include <windows.h>
#include <string>

namespace qxtest {

// "error 5 (Access is denied.)": a Win32 error code with the system's text.
std::string Win32ErrorText(DWORD code);

// "CreateFileW(C:\...\a.avi): error 3 (...)": a failed call, what it was
// asked, and why it failed; the code is GetLastError's unless given.
std::string CallFailure(const char* call, const std::wstring& asked, DWORD code);
std::string CallFailure(const char* call, const std::wstring& asked);

}  // namespace qxtest
