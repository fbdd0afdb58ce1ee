#include "tests/kit/ProcessStart.h"
#include "tests/kit/Win32Error.h"
#include <cstdio>
#include <vector>

namespace qxtest {

namespace {

// A busy machine made Wine's CreateProcessW fail so about once in some four
// thousand starts of the editor.
const int kStartAttempts = 3;

}  // namespace

ProcessStart StartProcess(const wchar_t* application, const std::wstring& commandLine, BOOL inheritHandles,
                          DWORD flags, const wchar_t* folder, STARTUPINFOW* startup, const std::wstring& described)
{
    ProcessStart start;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        // CreateProcessW may write into the command line.
        std::vector<WCHAR> line(commandLine.begin(), commandLine.end());
        line.push_back(L'\0');
        start.started = CreateProcessW(application, line.data(), nullptr, nullptr, inheritHandles, flags, nullptr,
                                       folder, startup, &start.process) != FALSE;
        start.error = start.started ? ERROR_SUCCESS : GetLastError();
        if (start.started || start.error != ERROR_INTERNAL_ERROR || attempt + 1 == kStartAttempts)
            break;
        start.restarts++;
        std::printf("[ restart  ] %s; started again\n", CallFailure("CreateProcessW", described, start.error).c_str());
        std::fflush(stdout);
    }
    return start;
}

}  // namespace qxtest
