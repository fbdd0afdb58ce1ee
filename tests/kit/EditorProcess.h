#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace qxtest {

struct EditorExit {
    bool started = false;
    bool finished = false;   // false: it was still running at the deadline and was ended
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;      // what it printed (it prints rather than shows a box when its output is a file)
    std::string error;       // why it did not start or was not waited for: the call, what it was asked, the code
    int restarts = 0;        // starts that Wine ended before the program's own start-up was over
    // What a failed expectation prints: the error, the exit code and the output.
    std::string Describe() const;
};

// QXAVILNG.EXE from the folder of the running test program.
std::wstring EditorBesideTest();

// The save prompt's parameter string: the quoted path, then the numbers.
std::wstring EditorParameters(const std::wstring& path, const std::vector<unsigned>& numbers);

// Runs the editor with that parameter string in the folder given, its output
// going to a file there of the name given. A run that outlasts the time is
// ended.
EditorExit RunEditor(const std::wstring& parameters, const std::wstring& folder, const std::wstring& outputName,
                     DWORD timeoutMs);

}  // namespace qxtest
