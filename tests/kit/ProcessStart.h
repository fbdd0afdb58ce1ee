#pragma once
#include <windows.h>
#include <string>

namespace qxtest {

// What StartProcess did.
struct ProcessStart {
    bool started = false;
    DWORD error = ERROR_SUCCESS;  // GetLastError of the last start, when none succeeded
    int restarts = 0;             // starts that Wine lost before the program's own start-up
    PROCESS_INFORMATION process = {};
};

// CreateProcessW with the arguments given. Wine answers ERROR_INTERNAL_ERROR
// when the new process ended before its start-up was over: not a line of it
// ran, so it is started again, up to three starts in all, each restart said
// on standard output ("[ restart  ] ..."). described names the start in that
// line: the program, its command line, and whatever else it was asked.
ProcessStart StartProcess(const wchar_t* application, const std::wstring& commandLine, BOOL inheritHandles,
                          DWORD flags, const wchar_t* folder, STARTUPINFOW* startup, const std::wstring& described);

}  // namespace qxtest
