// Stop right after Run, and Pause, Run, Stop in quick cycles, in the graph a
// player builds from a file: Wine's File Source (Async) and AVI splitter, every
// audio stream into the switcher and the switcher into the DirectSound
// renderer, connected in RenderFile's order and in the other orders a graph
// builder can take. Every state change must return: a stream thread of the
// splitter left waiting for a buffer holds the splitter's Stop for ever. The
// same cycles on the same file without the switcher (each stream into a
// renderer of its own) are the control, so that a hang of Wine's graph alone
// would show as such.
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/HResult.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/OrderedSwitcherGraph.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/ToneMovie.h"
#include "Unknown.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

namespace qxtest {
namespace {

// Long enough that no cycle reaches the end of the file.
const double kMovieSeconds = 4.0;
const int kCyclesPerGraph = 8;
// Before the mend a graph hung in two of three such processes; a few graphs
// per case make a hang all but certain, and cost a second or two.
const int kGraphsPerCase = 4;
// A state change takes milliseconds; only a hang takes this long.
const DWORD kCaseDeadlineMs = 20000;

enum class Cycle { RunStop, PauseRunStop };

struct CycleCase {
    OutputOrder order;
    Cycle cycle;
    bool withSwitcher;
    OtherStreams others;  // without the switcher: where the other streams go
};

std::string CaseName(const CycleCase& c)
{
    std::string name = c.withSwitcher                          ? OrderName(c.order)
                       : c.others == OtherStreams::Refused ? "without the switcher, other streams refused"
                                                           : "without the switcher, a renderer per stream";
    return name + (c.cycle == Cycle::RunStop ? ", Run/Stop" : ", Pause/Run/Stop");
}

int GraphsPerCase()
{
    // QX_STOP_CYCLE_GRAPHS: more graphs for a longer hunt by hand.
    const char* text = std::getenv("QX_STOP_CYCLE_GRAPHS");
    int graphs = text ? std::atoi(text) : 0;
    return graphs > 0 ? graphs : kGraphsPerCase;
}

class StopCycles : public ::testing::TestWithParam<CycleCase> {
protected:
    StopCycles() : movie_(ThreeDistinctTracks(), kMovieSeconds) {}

    void SetUp() override
    {
        ASSERT_HR(S_OK, com_.Result());
        module_ = &ModuleUnderTest::Instance();
        ASSERT_TRUE(module_->Loaded());
        ASSERT_TRUE(movie_.Written());
    }
    void TearDown() override
    {
        EXPECT_EQ(0, CUnknown::ActiveObjects()) << "test filters still alive";
        if (module_) {
            EXPECT_HR(S_OK, module_->CanUnloadNow()) << "a switcher outlived its graph";
        }
    }

    ScopedCom com_;
    ModuleUnderTest* module_ = nullptr;
    ToneMovie movie_;
};

TEST_P(StopCycles, EveryStateChangeReturns)
{
    const CycleCase c = GetParam();
    CaseWatchdog watchdog(CaseName(c), kCaseDeadlineMs);
    for (int graph = 0; graph < GraphsPerCase(); graph++) {
        ComRef<IBaseFilter> switcher;
        if (c.withSwitcher) {
            switcher = module_->CreateSwitcher();
            ASSERT_TRUE(switcher);
        }
        OrderedSwitcherGraph g;
        std::string failed;
        watchdog.Step("building the graph");
        ASSERT_HR(S_OK, g.Build(switcher.Get(), movie_.Path(), c.order, CLSID_DSoundRender, &failed, c.others)) << failed;
        ASSERT_EQ(3, g.ConnectedStreams());
        for (int i = 0; i < kCyclesPerGraph; i++) {
            if (c.cycle == Cycle::PauseRunStop) {
                watchdog.Step("Pause");
                HRESULT hr = g.Control()->Pause();
                ASSERT_TRUE(SUCCEEDED(hr)) << HrText(hr);
            }
            watchdog.Step("Run");
            HRESULT hr = g.Control()->Run();
            ASSERT_TRUE(SUCCEEDED(hr)) << HrText(hr);
            watchdog.Step("Stop right after Run");
            ASSERT_HR(S_OK, g.Control()->Stop()) << "cycle " << i;
        }
        watchdog.Step("releasing the graph");
        g.Release();
    }
}

const OtherStreams kAny = OtherStreams::Refused;
const CycleCase kCases[] = {
    {OutputOrder::AfterFirstInput, Cycle::RunStop, true, kAny},
    {OutputOrder::AfterFirstInput, Cycle::PauseRunStop, true, kAny},
    {OutputOrder::AfterAllInputs, Cycle::RunStop, true, kAny},
    {OutputOrder::AfterAllInputs, Cycle::PauseRunStop, true, kAny},
    {OutputOrder::BeforeInputs, Cycle::RunStop, true, kAny},
    {OutputOrder::BeforeInputs, Cycle::PauseRunStop, true, kAny},
    {OutputOrder::AfterFirstInput, Cycle::RunStop, false, OtherStreams::Refused},
    {OutputOrder::AfterFirstInput, Cycle::PauseRunStop, false, OtherStreams::Refused},
    {OutputOrder::AfterFirstInput, Cycle::RunStop, false, OtherStreams::OwnRenderers},
    {OutputOrder::AfterFirstInput, Cycle::PauseRunStop, false, OtherStreams::OwnRenderers},
};

std::string ParamName(const ::testing::TestParamInfo<CycleCase>& info)
{
    static const char* const orders[] = {"RenderFileOrder", "OutputLast", "OutputFirst"};
    std::string name = info.param.withSwitcher                          ? orders[static_cast<int>(info.param.order)]
                       : info.param.others == OtherStreams::Refused ? "WithoutSwitcherRefused"
                                                                    : "WithoutSwitcherOwnRenderers";
    return name + (info.param.cycle == Cycle::RunStop ? "_RunStop" : "_PauseRunStop");
}

INSTANTIATE_TEST_SUITE_P(Orders, StopCycles, ::testing::ValuesIn(kCases), ParamName);

}  // namespace
}  // namespace qxtest
