#include "tests/kit/EditorProcess.h"

#include "tests/kit/ModuleCopy.h"
#include "tests/kit/ProcessStart.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/Win32Error.h"

namespace qxtest {

std::wstring EditorBesideTest()
{
    return ProgramFolder() + L"QXAVILNG.EXE";
}

std::wstring EditorParameters(const std::wstring& path, const std::vector<unsigned>& numbers)
{
    std::wstring text = L"\"" + path + L"\"";
    for (unsigned n : numbers)
        text += L" " + std::to_wstring(n);
    return text;
}

EditorExit RunEditor(const std::wstring& parameters, const std::wstring& folder, const std::wstring& outputName,
                     DWORD timeoutMs)
{
    EditorExit run;
    std::wstring outputPath = folder + L"\\" + outputName;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        run.error = CallFailure("CreateFileW for the editor's output", outputPath, GetLastError());
        return run;
    }
    std::wstring editor = EditorBesideTest();
    std::wstring command = L"\"" + editor + L"\" " + parameters;
    std::wstring asked = editor + L", command line " + command + L", folder " + folder;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    ProcessStart start =
        StartProcess(editor.c_str(), command, TRUE, DETACHED_PROCESS, folder.c_str(), &startup, asked);
    CloseHandle(out);
    run.started = start.started;
    run.restarts = start.restarts;
    if (!run.started) {
        run.error = CallFailure("CreateProcessW", asked, start.error);
        return run;
    }
    const PROCESS_INFORMATION& process = start.process;
    DWORD waited = WaitForSingleObject(process.hProcess, timeoutMs);
    run.finished = waited == WAIT_OBJECT_0;
    if (!run.finished) {
        run.error = waited == WAIT_TIMEOUT ? "still running after " + std::to_string(timeoutMs) + " ms, ended: " + Utf8(asked)
                                           : CallFailure("WaitForSingleObject on the editor", asked, GetLastError());
        TerminateProcess(process.hProcess, 0xDEAD);
        WaitForSingleObject(process.hProcess, 5000);
    }
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::vector<uint8_t> text;
    if (ReadFileBytes(outputPath, &text))
        run.output.assign(text.begin(), text.end());
    else
        run.error = "its output cannot be read: " + LastFileFailure();
    return run;
}

std::string EditorExit::Describe() const
{
    std::string text;
    if (!error.empty())
        text = error + "; ";
    return text + "exit code " + std::to_string(exitCode) + ", output: " + output;
}

}  // namespace qxtest
