// Stop right after Run, and Pause, Run, Stop in quick cycles, in the graph a
// player builds from a file: Wine's File Source (Async) and AVI splitter, every
// audio stream into the switcher and the switcher into the DirectSound
// renderer, connected in RenderFile's order and in the other orders a graph
// builder can take. Every state change must return: a stream thread of the
// splitter left waiting for a buffer holds the splitter's Stop for ever. The
// same cycles on the same file without the switcher (the other streams
// refused as the switcher refuses them, or each into a renderer of its own)
// are the controls.
//
// Wine's splitter has a Stop hang of its own (tests/kit/PlatformHang.h),
// which quick cycles like these meet now and then with or without the
// switcher. So each round of cycles runs in a child process of this program:
// a round that hangs with a thread in the switcher, or anywhere but in Wine's
// splitter, fails the case; one that hangs in Wine's splitter counts as the
// platform's only when the control, run again, hangs the same way.
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/HResult.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/OrderedSwitcherGraph.h"
#include "tests/kit/PlatformHang.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/ToneMovie.h"
#include "Unknown.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qxtest {
namespace {

// Long enough that no cycle reaches the end of the file.
const double kMovieSeconds = 4.0;
const int kCyclesPerGraph = 8;
// Before the allocators were kept apart, one round in three or four hung in
// this graph (one in ten with a thread waiting in the allocator; Wine's own
// hang took the rest); rounds of a case run one after the other.
const int kRoundsPerCase = 4;
// A round takes a fraction of a second; only a hang takes this long.
const DWORD kRoundDeadlineMs = 10000;
const DWORD kChildWaitMs = 60000;
// Set in the child that runs one round.
const char kRoundVariable[] = "QX_STOP_CYCLE_ROUND";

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

// How many graphs this process cycles: one in a round's child, many in a
// control that hunts for a hang.
int GraphsInThisProcess()
{
    return ControlHuntRounds() > 0 ? ControlHuntRounds() : 1;
}

bool InRoundChild()
{
    return std::getenv(kRoundVariable) != nullptr || ControlHuntRounds() > 0;
}

int RoundsPerCase()
{
    // QX_STOP_CYCLE_ROUNDS: more rounds for a longer hunt by hand.
    const char* text = std::getenv("QX_STOP_CYCLE_ROUNDS");
    int rounds = text ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : kRoundsPerCase;
}

std::string ThisTestFilter()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// The case of this program with the same graph and cycles and no switcher:
// its other streams refused as the switcher refuses them.
std::string ControlFilter(const CycleCase& c)
{
    if (!c.withSwitcher)
        return {};
    return std::string("*WithoutSwitcherRefused") + (c.cycle == Cycle::RunStop ? "_RunStop" : "_PauseRunStop");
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
    if (!InRoundChild()) {
        int wineHangs = 0;
        std::string wineHangOutput;
        for (int round = 0; round < RoundsPerCase(); round++) {
            ChildResult run = RunThisProgram(ThisTestFilter(), kRoundVariable, "1", kChildWaitMs);
            if (run.exitCode == 0)
                continue;
            if (run.exitCode == CaseWatchdog::kHungExitCode && IsWineSplitterStopHang(run.output)) {
                wineHangs++;
                wineHangOutput = run.output;
                continue;
            }
            ADD_FAILURE() << "round " << round << " of " << CaseName(c) << " ended with " << run.exitCode << ":\n"
                          << run.output;
        }
        if (wineHangs > 0 && c.withSwitcher) {
            std::string detail;
            EXPECT_TRUE(ControlShowsSameHang(ControlFilter(c), wineHangOutput, &detail))
                << wineHangs << " rounds hung in Wine's splitter, and the " << detail;
            std::printf("PLATFORM HANG: %s: %d of %d rounds hung in Wine's splitter; %s\n", CaseName(c).c_str(),
                        wineHangs, RoundsPerCase(), detail.c_str());
        }
        RecordProperty("wine_splitter_hangs", wineHangs);
        return;
    }

    for (int graph = 0; graph < GraphsInThisProcess(); graph++) {
        CaseWatchdog watchdog(CaseName(c), kRoundDeadlineMs);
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
