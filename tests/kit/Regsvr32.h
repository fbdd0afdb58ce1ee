#pragma once
#include <windows.h>
#include <string>

namespace qxtest {

// Runs the system's regsvr32 of the test program's own architecture, silently
// (/s: no message box waits for a click), on a module, and waits for it to end.
// S_OK when it ran; *exitCode then holds its exit status (0 for success).
HRESULT RunRegsvr32(const std::wstring& modulePath, bool unregister, DWORD* exitCode);

}  // namespace qxtest
