// render-count FILE ROUNDS (--registered | --unregistered)
//
// Registers the module beside the program (or removes its registration),
// then renders FILE ROUNDS times, each in a fresh graph as a player does,
// and prints one line a round and a tally of the graphs RenderFile built:
// how many audio renderers, switchers, and streams into the switcher. Runs of
// it side by side, under a CPU load, tell whether a graph with fewer streams
// than the file comes from Wine's graph builder or from the switcher.
// Exit status: 0 when every round returned, 2 on bad arguments.
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/GraphFilters.h"
#include "tests/kit/HResult.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/SwitcherIds.h"

#include <dshow.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

const DWORD kRoundDeadlineMs = 60000;

struct Round {
    HRESULT render = E_UNEXPECTED;
    size_t audioRenderers = 0;  // DirectSound renderers
    size_t switchers = 0;
    size_t switcherTracks = 0;  // connected inputs of every switcher
    std::string Describe() const
    {
        return "RenderFile " + qxtest::HrText(render) + ", " + std::to_string(audioRenderers) +
               " DirectSound renderer(s), " + std::to_string(switchers) + " switcher(s) with " +
               std::to_string(switcherTracks) + " stream(s)";
    }
};

Round RenderOnce(const std::wstring& file)
{
    Round round;
    qxtest::ComRef<IGraphBuilder> graph;
    if (FAILED(round.render = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                               graph.PutVoid())))
        return round;
    std::fprintf(stderr, "render-count: RenderFile begins\n");
    std::fflush(stderr);
    round.render = graph->RenderFile(file.c_str(), nullptr);
    std::fprintf(stderr, "render-count: RenderFile ends\n");
    std::fflush(stderr);
    round.audioRenderers = qxtest::FiltersOfClass(graph.Get(), CLSID_DSoundRender).size();
    std::vector<qxtest::ComRef<IBaseFilter>> switchers = qxtest::FiltersOfClass(graph.Get(), qxtest::kClsidSwitcher);
    round.switchers = switchers.size();
    for (const qxtest::ComRef<IBaseFilter>& switcher : switchers)
        for (const qxtest::ComRef<IPin>& pin : qxtest::EnumeratePins(switcher.Get()))
            if (qxtest::PinDirection(pin.Get()) == PINDIR_INPUT && qxtest::IsConnected(pin.Get()))
                ++round.switcherTracks;
    switchers.clear();
    qxtest::ComRef<IMediaControl> control = graph.As<IMediaControl>(IID_IMediaControl);
    if (control)
        control->Stop();
    return round;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4 || (std::wcscmp(argv[3], L"--registered") != 0 && std::wcscmp(argv[3], L"--unregistered") != 0)) {
        std::fprintf(stderr, "usage: render-count FILE ROUNDS (--registered | --unregistered)\n");
        return 2;
    }
    const std::wstring file = argv[1];
    const int rounds = std::atoi(qxtest::Utf8(argv[2]).c_str());
    const bool registered = std::wcscmp(argv[3], L"--registered") == 0;
    qxtest::ScopedCom com;
    qxtest::ModuleUnderTest& module = qxtest::ModuleUnderTest::Instance();
    if (!module.Loaded()) {
        std::fprintf(stderr, "%s\n", qxtest::Utf8(module.LoadError()).c_str());
        return 2;
    }
    HRESULT hr = registered ? module.RegisterServer() : module.UnregisterServer();
    if (FAILED(hr) && registered) {
        std::fprintf(stderr, "DllRegisterServer: %s\n", qxtest::HrText(hr).c_str());
        return 2;
    }
    std::map<std::string, int> tally;
    for (int i = 0; i < rounds; ++i) {
        Round round;
        {
            qxtest::CaseWatchdog watchdog("render-count round " + std::to_string(i + 1), kRoundDeadlineMs);
            round = RenderOnce(file);
        }
        std::printf("round %d: %s\n", i + 1, round.Describe().c_str());
        std::fflush(stdout);
        ++tally[round.Describe()];
    }
    std::printf("%d rounds, module %s:\n", rounds, registered ? "registered" : "not registered");
    for (const auto& entry : tally)
        std::printf("  %4d x %s\n", entry.second, entry.first.c_str());
    return 0;
}
