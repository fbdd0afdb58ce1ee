#include "tests/kit/Regsvr32.h"
#include "tests/kit/ProcessStart.h"

namespace qxtest {

namespace {

const DWORD kRegsvr32WaitMs = 60000;

// A 32-bit module is registered by the 32-bit regsvr32 (syswow64), a 64-bit one
// by the native one: each writes its own registry view.
std::wstring Regsvr32Path()
{
    wchar_t folder[MAX_PATH] = L"";
    UINT length = sizeof(void*) == 4 ? GetSystemWow64DirectoryW(folder, MAX_PATH)
                                     : GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::wstring(folder) + L"\\regsvr32.exe";
}

}  // namespace

HRESULT RunRegsvr32(const std::wstring& modulePath, bool unregister, DWORD* exitCode)
{
    if (!exitCode)
        return E_POINTER;
    *exitCode = static_cast<DWORD>(-1);
    std::wstring program = Regsvr32Path();
    if (program.empty())
        return HRESULT_FROM_WIN32(GetLastError());
    std::wstring commandLine = L"\"" + program + L"\" /s " + (unregister ? L"/u " : L"") + L"\"" + modulePath + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    ProcessStart start = StartProcess(program.c_str(), commandLine, FALSE, 0, nullptr, &startup, commandLine);
    if (!start.started)
        return HRESULT_FROM_WIN32(start.error);
    const PROCESS_INFORMATION& process = start.process;
    HRESULT hr = S_OK;
    DWORD waited = WaitForSingleObject(process.hProcess, kRegsvr32WaitMs);
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        hr = HRESULT_FROM_WIN32(WAIT_TIMEOUT);
    } else if (!GetExitCodeProcess(process.hProcess, exitCode)) {
        hr = HRESULT_FROM_WIN32(GetLastError());
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return hr;
}

}  // namespace qxtest
