#include "tests/kit/LocaleChild.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace qxtest {

namespace {

const DWORD kWaitMs = 120000;
// The child's own end after its report: its tests are over by then.
const DWORD kEndWaitMs = 30000;

// Set for the child only: this process's ID and where the child writes what
// it hands over (see HandOverToParent).
const char kParentVariable[] = "QX_LOCALE_PARENT";
const char kHandOverVariable[] = "QX_LOCALE_HANDOVER";

std::string Narrow(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::vector<char> out(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out.data();
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Variable(const char* name)
{
    char value[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// In a child that RunUnderLocale started, before its tests: a handle to this
// process, put into the parent's handle table, and its value with this
// process's ID written where the parent looks. The parent has no other way
// to wait for the child (see RunUnderLocale).
struct HandOverToParent {
    HandOverToParent()
    {
        std::string parentId = Variable(kParentVariable);
        std::string path = Variable(kHandOverVariable);
        if (parentId.empty() || path.empty())
            return;
        // Not for the child's own children.
        SetEnvironmentVariableA(kParentVariable, nullptr);
        SetEnvironmentVariableA(kHandOverVariable, nullptr);
        HANDLE parent = OpenProcess(PROCESS_DUP_HANDLE, FALSE, std::strtoul(parentId.c_str(), nullptr, 10));
        if (!parent)
            return;
        HANDLE inParent = nullptr;
        BOOL given = DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), parent, &inParent,
                                     SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, 0);
        CloseHandle(parent);
        if (!given)
            return;
        // Whole or not at all: written aside, then renamed.
        std::string aside = path + ".part";
        if (FILE* file = std::fopen(aside.c_str(), "w")) {
            std::fprintf(file, "%llu %lu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(inParent)),
                         GetCurrentProcessId());
            std::fclose(file);
            MoveFileExA(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
        }
    }
};

const HandOverToParent g_handOver;

// The child's handle from what it handed over; null unless the handle is one
// to a process of the ID it gave, so that no stray value is ever closed.
HANDLE HandedOverProcess(const std::string& path)
{
    unsigned long long value = 0;
    unsigned long id = 0;
    if (std::sscanf(ReadWhole(path).c_str(), "%llu %lu", &value, &id) != 2 || value == 0)
        return nullptr;
    HANDLE process = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(value));
    return GetProcessId(process) == id ? process : nullptr;
}

}  // namespace

ChildRun RunUnderLocale(const char* lcAll, const char* gtestFilter)
{
    ChildRun run;
    WCHAR exe[MAX_PATH];
    if (GetModuleFileNameW(nullptr, exe, MAX_PATH) == 0) {
        run.error = "no program path";
        return run;
    }
    char folder[MAX_PATH];
    if (GetTempPathA(MAX_PATH, folder) == 0) {
        run.error = "no temporary folder";
        return run;
    }
    static LONG counter = 0;
    std::string base = std::string(folder) + "qxtest-locale-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(InterlockedIncrement(&counter));
    std::string report = base + ".xml";
    std::string handOver = base + ".process";
    DeleteFileA(report.c_str());
    DeleteFileA(handOver.c_str());

    // Unix paths are reached through drive Z:, which Wine maps to the root.
    std::string command = std::string("Z:\\usr\\bin\\env LC_ALL=") + lcAll + " " + kParentVariable + "=" +
                          std::to_string(GetCurrentProcessId()) + " \"" + kHandOverVariable + "=" + handOver +
                          "\" wine \"" + Narrow(exe) + "\" --gtest_filter=" + gtestFilter + " \"--gtest_output=xml:" +
                          report + "\"";
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        run.error = "cannot start: " + command + " (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    // For a Unix program Wine starts no Windows process: hProcess is null and
    // hThread whatever the stack held, at times a handle this process has
    // open. Had that been COM's key of HKEY_CLASSES_ROOT, every later
    // CoCreateInstance would fail with REGDB_E_READREGDB. So nothing here is
    // closed; the child hands over a handle to itself instead.

    // gtest writes the report when the child's tests are over; it is whole
    // once its closing element is there.
    HANDLE child = nullptr;
    for (DWORD waited = 0; waited < kWaitMs; waited += 100) {
        if (!child)
            child = HandedOverProcess(handOver);
        std::string xml = ReadWhole(report);
        if (xml.find("</testsuites>") != std::string::npos) {
            run.finished = true;
            run.xml = xml;
            break;
        }
        Sleep(100);
    }
    if (!child)
        child = HandedOverProcess(handOver);
    auto fail = [&](const std::string& why) {
        run.finished = false;
        run.error += (run.error.empty() ? "" : "; ") + why + ": " + command;
    };
    if (!run.finished)
        fail("no report");
    // Its end too, before this process goes on: a child still running shares
    // the prefix with whatever this process does next.
    if (!child) {
        fail("the child handed over no handle to itself");
    } else {
        if (!run.finished)
            TerminateProcess(child, 1);
        if (WaitForSingleObject(child, kEndWaitMs) != WAIT_OBJECT_0) {
            TerminateProcess(child, 1);
            fail("the child still ran " + std::to_string(kEndWaitMs) + " ms after its report, and was ended");
        }
        CloseHandle(child);
    }
    DeleteFileA(report.c_str());
    DeleteFileA(handOver.c_str());
    return run;
}

int CountOf(const std::string& xml, const char* what)
{
    int count = 0;
    std::string needle(what);
    for (size_t at = xml.find(needle); at != std::string::npos; at = xml.find(needle, at + needle.size()))
        ++count;
    return count;
}

std::string AttributeOf(const std::string& xml, const char* name)
{
    std::string needle = std::string(" ") + name + "=\"";
    size_t at = xml.find(needle);
    if (at == std::string::npos)
        return {};
    at += needle.size();
    size_t end = xml.find('"', at);
    return end == std::string::npos ? std::string() : xml.substr(at, end - at);
}

std::string PropertyOf(const std::string& xml, const char* name)
{
    // Written as an attribute of the test case or as a property element,
    // depending on the gtest version.
    std::string element = std::string("<property name=\"") + name + "\" value=\"";
    size_t at = xml.find(element);
    if (at == std::string::npos)
        return AttributeOf(xml, name);
    at += element.size();
    size_t end = xml.find('"', at);
    return end == std::string::npos ? std::string() : xml.substr(at, end - at);
}

}  // namespace qxtest
