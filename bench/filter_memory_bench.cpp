// Memory of live switchers: a process holding 100 of them, each with eight
// connected tracks, against the same process without them. A heap keeps
// what it once committed, so each state is measured in a fresh process of
// its own: this program runs itself as the child that builds one state and
// reports its memory, alternating the two states over several rounds. The
// sources, the graph and the loaded module are in both states, so the
// difference is the switchers' own: their pins, the allocators their inputs
// hand out, the connection types.
#include "bench/BenchGraph.h"
#include "bench/BenchKit.h"
#include "bench/ProcessMemory.h"
#include "tests/kit/ProcessStart.h"
#include "tests/kit/ScopedCom.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace qxbench;
using qxtest::ComRef;

namespace {

const int kFilters = 100;
const int kTracks = 8;
const int kRounds = 5;
const char* kName = "memory: 100 switchers with 8 tracks vs none";

struct Population {
    BenchGraph graph;
    std::vector<ComRef<qxtest::TestSource>> sources;
    std::vector<ComRef<IBaseFilter>> switchers;

    bool BuildSources(int count)
    {
        if (!graph.Create())
            return false;
        for (int i = 0; i < count; i++) {
            sources.push_back(MakeFlatOutSource(kTracks));
            std::wstring name = L"Source " + std::to_wstring(i + 1);
            if (!graph.Add(sources.back().Get(), name.c_str()))
                return false;
        }
        return true;
    }

    bool AddSwitchers(int count)
    {
        for (int i = 0; i < count; i++) {
            std::wstring name = L"Switcher " + std::to_wstring(i + 1);
            ComRef<IBaseFilter> switcher = graph.AddSwitcher(name.c_str());
            if (!switcher)
                return false;
            switchers.push_back(switcher);
            if (!graph.ConnectTracks(sources[static_cast<size_t>(i)].Get(), switcher.Get()))
                return false;
        }
        return true;
    }

    bool RemoveSwitchers()
    {
        bool ok = true;
        for (ComRef<IBaseFilter>& switcher : switchers)
            ok = graph.Remove(switcher.Get()) && ok;
        switchers.clear();
        return ok;
    }
};

// The child: one state, then "private <bytes> heap <bytes>" on its output.
int RunChild(bool withSwitchers)
{
    qxtest::ScopedCom com;
    Population population;
    // One switcher made and dropped first in both states: the module's
    // loading and the runtime's first-use allocations are common to both.
    bool ok = population.BuildSources(kFilters) && population.AddSwitchers(1) && population.RemoveSwitchers();
    if (ok && withSwitchers)
        ok = population.AddSwitchers(kFilters);
    if (!ok) {
        std::printf("error %s\n", population.graph.Error().c_str());
        return 1;
    }
    std::printf("private %lu heap %lu\n", static_cast<unsigned long>(PrivateBytes()),
                static_cast<unsigned long>(HeapBytesInUse()));
    std::fflush(stdout);
    return 0;
}

std::wstring ThisProgram()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

// Runs the child for one state and reads its report.
bool MeasureChild(bool withSwitchers, double* privateBytes, double* heapBytes, std::string* why)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        *why = "CreatePipe failed";
        return false;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + ThisProgram() + L"\" --child " + (withSwitchers ? L"with" : L"without");
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    qxtest::ProcessStart start = qxtest::StartProcess(nullptr, command, TRUE, 0, nullptr, &startup, command);
    CloseHandle(writeEnd);
    if (!start.started) {
        CloseHandle(readEnd);
        *why = Format("cannot start the child (CreateProcessW error %lu)", static_cast<unsigned long>(start.error));
        return false;
    }
    const PROCESS_INFORMATION& process = start.process;
    // Wine's helper processes that the child may start inherit the pipe and
    // outlive it, so the end of the pipe never comes: the report is what is
    // in the pipe once the child has exited.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::string output;
    char buffer[256];
    DWORD available = 0, read = 0;
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
           ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        output.append(buffer, read);
    CloseHandle(readEnd);

    unsigned long privateValue = 0, heapValue = 0;
    size_t at = output.find("private ");
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at, "private %lu heap %lu", &privateValue, &heapValue) != 2) {
        *why = "child: " + (output.empty() ? std::string("no report") : output.substr(0, output.find('\n')));
        return false;
    }
    *privateBytes = static_cast<double>(privateValue);
    *heapBytes = static_cast<double>(heapValue);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(std::strcmp(argv[2], "with") == 0);

    std::vector<double> privateWith, privateWithout, heapWith, heapWithout;
    for (int round = 0; round < kRounds; round++) {
        // Alternating which state goes first, as the timed benches do.
        for (int k = 0; k < 2; k++) {
            bool with = ((round + k) % 2) == 0;
            double privateBytes = 0, heapBytes = 0;
            std::string why;
            if (!MeasureChild(with, &privateBytes, &heapBytes, &why)) {
                PrintFigure(FailedFigure(kName, Aim::Report(), why));
                return 1;
            }
            (with ? privateWith : privateWithout).push_back(privateBytes);
            (with ? heapWith : heapWithout).push_back(heapBytes);
        }
    }
    double pWith = Median(privateWith), pWithout = Median(privateWithout);
    double hWith = Median(heapWith), hWithout = Median(heapWithout);
    Figure figure;
    figure.name = kName;
    figure.ratio = pWith / pWithout;
    figure.aim = Aim::Report();
    figure.detail = Format("private bytes %.0f KB / %.0f KB: %+.1f KB per filter (heap in use %+.1f KB per filter); "
                           "median of %d processes per state, %d tracks each",
                           pWith / 1024.0, pWithout / 1024.0, (pWith - pWithout) / kFilters / 1024.0,
                           (hWith - hWithout) / kFilters / 1024.0, kRounds, kTracks);
    PrintFigure(figure);
    return 0;
}
