#include "tests/kit/LocaleChild.h"
#include <windows.h>
#include <fstream>
#include <sstream>
#include <vector>

namespace qxtest {

namespace {

const DWORD kWaitMs = 120000;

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
    std::string report = std::string(folder) + "qxtest-locale-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(InterlockedIncrement(&counter)) + ".xml";
    DeleteFileA(report.c_str());

    // Unix paths are reached through drive Z:, which Wine maps to the root.
    std::string command = std::string("Z:\\usr\\bin\\env LC_ALL=") + lcAll + " wine \"" + Narrow(exe) +
                          "\" --gtest_filter=" + gtestFilter + " \"--gtest_output=xml:" + report + "\"";
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        run.error = "cannot start: " + command + " (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    // The child is a Unix program (env), which Wine starts without a Windows
    // process: it hands back no process handle and a thread "handle" of stack
    // garbage. Closing that once closed this process's desktop handle (9
    // names the slot of 8), and every later thread went without a message
    // queue: the next graph's Release waited for its message thread forever.
    // Neither is closed; the report file tells when the child is done.

    // gtest writes the report when the child's tests are over; it is whole
    // once its closing element is there.
    for (DWORD waited = 0; waited < kWaitMs; waited += 100) {
        std::string xml = ReadWhole(report);
        if (xml.find("</testsuites>") != std::string::npos) {
            run.finished = true;
            run.xml = xml;
            break;
        }
        Sleep(100);
    }
    if (!run.finished)
        run.error = "no report from: " + command;
    DeleteFileA(report.c_str());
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
