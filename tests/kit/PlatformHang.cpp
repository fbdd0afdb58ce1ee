#include "tests/kit/PlatformHang.h"
#include "tests/kit/ProcessStart.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/Win32Error.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace qxtest {

namespace {

const char kHuntVariable[] = "QX_CONTROL_HUNT";
const char kRetryVariable[] = "QX_PLATFORM_RETRY";
// Enough rounds of the control for a hang that comes once in tens of them.
const char kHuntRounds[] = "400";
const DWORD kControlWaitMs = 240000;

std::string ReadWhole(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

std::wstring ProgramPath()
{
    WCHAR exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(exe, n) : std::wstring();
}

// Starts a command line with standard output and error going to the handle
// given, and waits for its end; the exit code, or ~0u with the reason in
// *why when there is one. The handle is made inheritable only while its own
// child starts, so that children started at once from other threads do not
// keep each other's output open.
unsigned RunAndWait(const std::wstring& command, HANDLE output, DWORD waitMs, std::string* why = nullptr)
{
    static std::mutex starting;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    ProcessStart start;
    {
        std::lock_guard<std::mutex> hold(starting);
        DWORD flags = 0;
        GetHandleInformation(output, &flags);
        SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        start = StartProcess(nullptr, command, TRUE, 0, nullptr, &startup, command);
        SetHandleInformation(output, HANDLE_FLAG_INHERIT, flags & HANDLE_FLAG_INHERIT);
    }
    if (!start.started) {
        if (why)
            *why = CallFailure("CreateProcessW", command, start.error);
        return ~0u;
    }
    const PROCESS_INFORMATION& process = start.process;
    CloseHandle(process.hThread);
    DWORD code = ~0u;
    if (WaitForSingleObject(process.hProcess, waitMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, ~0u);
        if (why)
            *why = "still running after " + std::to_string(waitMs) + " ms, ended: " + Utf8(command);
    }
    CloseHandle(process.hProcess);
    return code;
}

}  // namespace

namespace {

// Whether some thread runs in the switcher's module other than as the caller
// of the graph's Stop (a track switch stops the graph).
bool SwitcherOnAnyStack(const std::string& stacks)
{
    size_t at = 0;
    while ((at = stacks.find("thread ", at)) != std::string::npos) {
        size_t end = stacks.find("\nthread ", at + 1);
        std::string thread = stacks.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t module = thread.find("QXSwitch.ax");
        size_t stop = thread.find("MediaControl_Stop");
        if (module != std::string::npos && (stop == std::string::npos || module < stop))
            return true;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

}  // namespace

namespace {

const char kParserConnectHang[] = "the splitter's connection to its file waiting for its parser";

}  // namespace

const char* WineSplitterHang(const std::string& stacks)
{
    // The stuck stream thread is not always readable once many graphs have
    // come and gone; a stream thread waiting for an allocator's buffer is a
    // hang of another kind (buffers that some filter keeps).
    if (SwitcherOnAnyStack(stacks) || Contains(stacks, "BaseMemAllocator_GetBuffer"))
        return nullptr;
    if (Contains(stacks, "parser_cleanup_stream"))
        return "the splitter's Stop waiting for its stream thread";
    if (Contains(stacks, "wg_parser_connect"))
        return kParserConnectHang;
    return nullptr;
}

bool IsWineParserConnectHang(const std::string& stacks)
{
    return WineSplitterHang(stacks) == kParserConnectHang;
}

bool IsWineSplitterStopHang(const std::string& stacks)
{
    return WineSplitterHang(stacks) != nullptr;
}

namespace {

ChildResult RunChild(const std::string& gtestFilter, DWORD waitMs)
{
    ChildResult result;
    std::wstring exe = ProgramPath();
    WCHAR folder[MAX_PATH];
    if (exe.empty() || GetTempPathW(MAX_PATH, folder) == 0) {
        result.output = "no program path or temporary folder for a child: " + Win32ErrorText(GetLastError());
        return result;
    }
    static LONG counter = 0;
    std::wstring log = std::wstring(folder) + L"qxtest-child-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                       std::to_wstring(InterlockedIncrement(&counter)) + L".txt";
    HANDLE output = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        result.output = "cannot write a child's log: " + CallFailure("CreateFileW", log);
        return result;
    }
    std::wstring filter(gtestFilter.begin(), gtestFilter.end());
    std::string why;
    result.exitCode = RunAndWait(L"\"" + exe + L"\" --gtest_filter=" + filter, output, waitMs, &why);
    CloseHandle(output);
    result.output = ReadWhole(log);
    if (!why.empty())
        result.output += "\n" + why + "\n";
    DeleteFileW(log.c_str());
    return result;
}

// Several hunts at once: Wine's hangs come far more often under load.
const int kParallelHunts = 4;

}  // namespace

ChildResult RunThisProgram(const std::string& gtestFilter, const char* variable, const char* value, DWORD waitMs)
{
    SetEnvironmentVariableA(variable, value);
    ChildResult result = RunChild(gtestFilter, waitMs);
    SetEnvironmentVariableA(variable, nullptr);
    return result;
}

std::vector<ChildResult> RunThisProgramForEach(const std::vector<std::string>& gtestFilters, const char* variable,
                                               const char* value, DWORD waitMs, int atOnce, DWORD budgetMs)
{
    // Set once for all of them: a child started while another's unset it
    // would run its whole case again.
    SetEnvironmentVariableA(variable, value);
    const LONG count = static_cast<LONG>(gtestFilters.size());
    std::vector<ChildResult> results(gtestFilters.size());
    LONG next = 0;
    const ULONGLONG end = GetTickCount64() + budgetMs;
    std::vector<std::thread> workers;
    for (int i = 0; i < atOnce && i < count; i++)
        workers.emplace_back([&] {
            // An index once taken is run: those run are the first ones.
            for (LONG at; GetTickCount64() < end && (at = InterlockedIncrement(&next) - 1) < count;)
                results[at] = RunChild(gtestFilters[at], waitMs);
        });
    for (std::thread& worker : workers)
        worker.join();
    SetEnvironmentVariableA(variable, nullptr);
    results.resize(next < count ? next : count);
    return results;
}

bool ControlShowsSameHang(const std::string& controlFilter, const std::string& stacks, std::string* detail)
{
    const char* kind = WineSplitterHang(stacks);
    if (!kind) {
        *detail = "not a hang of Wine's splitter";
        return false;
    }
    SetEnvironmentVariableA(kHuntVariable, kHuntRounds);
    std::vector<ChildResult> runs(kParallelHunts);
    std::vector<std::thread> hunts;
    for (ChildResult& run : runs)
        hunts.emplace_back([&run, &controlFilter] { run = RunChild(controlFilter, kControlWaitMs); });
    for (std::thread& hunt : hunts)
        hunt.join();
    SetEnvironmentVariableA(kHuntVariable, nullptr);
    for (const ChildResult& run : runs) {
        const char* controlKind = WineSplitterHang(run.output);
        if (Contains(run.output, "HUNG:") && controlKind && std::string(controlKind) == kind) {
            *detail = std::string(kind) + "; control " + controlFilter + " hung the same way, with no switcher in the graph";
            return true;
        }
    }
    *detail = std::string(kind) + "; control " + controlFilter + " did not hang the same way in " +
              std::to_string(kParallelHunts) + " hunts at once";
    return false;
}

bool IsPlatformRetry()
{
    return std::getenv(kRetryVariable) != nullptr;
}

unsigned RetryThisProgram()
{
    SetEnvironmentVariableA(kRetryVariable, "1");
    std::string why;
    unsigned code = RunAndWait(GetCommandLineW(), GetStdHandle(STD_OUTPUT_HANDLE), INFINITE, &why);
    if (!why.empty())
        std::fprintf(stderr, "the retry did not run: %s\n", why.c_str());
    return code;
}

int ControlHuntRounds()
{
    const char* text = std::getenv(kHuntVariable);
    return text ? std::atoi(text) : 0;
}

}  // namespace qxtest
