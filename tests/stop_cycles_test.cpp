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
// which quick cycles like these meet with or without the switcher, in one
// process in three or four on a busy machine (tools/hang-rates.sh measures
// it; README.md has the table). So each round of cycles runs in a child
// process of this program, the rounds of every case a few at once and
// shuffled together, so that the controls' rounds run under the same load as
// the switcher's. The verdict is about the switcher:
// - a round that hangs with a thread in the switcher, with a stream thread
//   waiting for an allocator's buffer, or anywhere but in Wine's splitter,
//   fails its case, and so does a round that fails or gives no report;
// - a round that hangs in Wine's splitter with no thread in the switcher is
//   the platform's and only counted, unless the rounds with the switcher
//   hang that way so much more often than the controls that chance cannot
//   explain it (a switcher that makes the splitter's Stop hang).
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/HResult.h"
#include "tests/kit/HangRates.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/OrderedSwitcherGraph.h"
#include "tests/kit/PlatformHang.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/ToneMovie.h"
#include "Unknown.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qxtest {
namespace {

// Long enough that no cycle reaches the end of the file.
const double kMovieSeconds = 4.0;
const int kCyclesPerGraph = 8;
// RenderFile's order is the one a player builds and the one in which the
// old shared allocator left a stream thread waiting for a buffer, in 2 of 20
// rounds on an idle machine and in most of them under load (and often in the
// output-first order too). The controls' rounds together are enough to show
// a switcher that makes Wine's splitter hang in its Stop far more often.
const int kRoundsRenderFileOrder = 12;
const int kRoundsOtherOrders = 4;
const int kRoundsControls = 6;
const int kRoundsAtOnce = 6;
// No round starts after this, so that the program ends within ctest's time
// on a machine so busy that a round takes tens of seconds; the verdict is
// then on fewer rounds.
const DWORD kRoundsBudgetMs = 150000;
// A round takes a fraction of a second; only a hang takes this long. Its
// child then takes a few seconds more to write every thread's stack.
const DWORD kRoundDeadlineMs = 10000;
const DWORD kChildWaitMs = 120000;
// Set in the child that runs one round.
const char kRoundVariable[] = "QX_STOP_CYCLE_ROUND";

enum class Cycle { RunStop, PauseRunStop };

struct CycleCase {
    OutputOrder order;
    Cycle cycle;
    bool withSwitcher;
    OtherStreams others;  // without the switcher: where the other streams go
};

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
const int kCaseCount = sizeof kCases / sizeof kCases[0];

std::string CaseName(const CycleCase& c)
{
    std::string name = c.withSwitcher                          ? OrderName(c.order)
                       : c.others == OtherStreams::Refused ? "without the switcher, other streams refused"
                                                           : "without the switcher, a renderer per stream";
    return name + (c.cycle == Cycle::RunStop ? ", Run/Stop" : ", Pause/Run/Stop");
}

std::string ParamName(const CycleCase& c)
{
    static const char* const orders[] = {"RenderFileOrder", "OutputLast", "OutputFirst"};
    std::string name = c.withSwitcher                          ? orders[static_cast<int>(c.order)]
                       : c.others == OtherStreams::Refused ? "WithoutSwitcherRefused"
                                                           : "WithoutSwitcherOwnRenderers";
    return name + (c.cycle == Cycle::RunStop ? "_RunStop" : "_PauseRunStop");
}

int RoundsOf(const CycleCase& c)
{
    // QX_STOP_CYCLE_ROUNDS: more rounds of every case for a longer run by hand.
    const char* text = std::getenv("QX_STOP_CYCLE_ROUNDS");
    int rounds = text ? std::atoi(text) : 0;
    if (rounds > 0)
        return rounds;
    if (!c.withSwitcher)
        return kRoundsControls;
    return c.order == OutputOrder::AfterFirstInput ? kRoundsRenderFileOrder : kRoundsOtherOrders;
}

bool InRoundChild()
{
    return std::getenv(kRoundVariable) != nullptr;
}

// Every case's rounds, run once for the whole program the first time a case
// asks, in children a few at once, the cases' rounds spread evenly through
// the run: when the time runs out, every case has run the same share of its
// rounds.
const std::vector<RoundTally>& AllRounds()
{
    static std::vector<RoundTally> tallies;
    if (!tallies.empty())
        return tallies;
    struct Slot {
        double at;  // where in the run, 0 to 1
        int caseIndex;
    };
    std::vector<Slot> slots;
    for (int c = 0; c < kCaseCount; c++)
        for (int i = 0; i < RoundsOf(kCases[c]); i++)
            slots.push_back({(i + 0.5) / RoundsOf(kCases[c]), c});
    std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.at < b.at; });
    std::vector<std::string> filters;
    for (const Slot& slot : slots)
        filters.push_back("Orders/StopCycles.EveryStateChangeReturns/" + ParamName(kCases[slot.caseIndex]));
    std::vector<ChildResult> runs =
        RunThisProgramForEach(filters, kRoundVariable, "1", kChildWaitMs, kRoundsAtOnce, kRoundsBudgetMs);
    tallies.resize(kCaseCount);
    for (size_t r = 0; r < runs.size(); r++)
        tallies[slots[r].caseIndex].Add(runs[r]);
    return tallies;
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

int CaseIndex(const CycleCase& c)
{
    for (int i = 0; i < kCaseCount; i++)
        if (ParamName(kCases[i]) == ParamName(c))
            return i;
    return -1;
}

// The rounds of every case with the switcher, or of every one without it.
RoundTally AllCases(const std::vector<RoundTally>& tallies, bool withSwitcher)
{
    RoundTally all;
    for (int i = 0; i < kCaseCount; i++)
        if (kCases[i].withSwitcher == withSwitcher)
            all.Merge(tallies[i]);
    return all;
}

TEST_P(StopCycles, EveryStateChangeReturns)
{
    const CycleCase c = GetParam();
    if (!InRoundChild()) {
        const std::vector<RoundTally>& tallies = AllRounds();
        const RoundTally& mine = tallies[CaseIndex(c)];
        for (const std::string& fault : mine.faults)
            ADD_FAILURE() << CaseName(c) << ": " << fault;
        EXPECT_LT(0, mine.rounds) << "no round run";
        std::printf("%s: %s (of %d planned)\n", CaseName(c).c_str(), mine.Summary().c_str(), RoundsOf(c));
        RecordProperty("wine_splitter_hangs", mine.platformHangs);
        return;
    }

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

// Wine's splitter hangs in its Stop with the switcher no more often than
// without it, over every order and cycle: a switcher that makes the
// splitter's stream threads stop as it never would by itself (a refused
// stream's allocator decommitted while it streams) shows here although no
// thread of it is on any stack.
TEST(StopCycleRates, WineSplitterHangsNoMoreOftenWithTheSwitcher)
{
    if (InRoundChild())
        GTEST_SKIP() << "a round's child runs one case";
    const std::vector<RoundTally>& tallies = AllRounds();
    RoundTally with = AllCases(tallies, true);
    RoundTally without = AllCases(tallies, false);
    double chance = MoreHangsByChance(with, without);
    std::printf("with the switcher: %s; without: %s; as many hangs with it by chance: %g\n", with.Summary().c_str(),
                without.Summary().c_str(), chance);
    EXPECT_GE(chance, kPlatformRateChance)
        << "Wine's splitter hung in " << with.platformHangs << " of " << with.rounds
        << " rounds with the switcher and in " << without.platformHangs << " of " << without.rounds
        << " without it. One of them:\n"
        << with.platformExample;
}

std::string TestName(const ::testing::TestParamInfo<CycleCase>& info)
{
    return ParamName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Orders, StopCycles, ::testing::ValuesIn(kCases), TestName);

}  // namespace
}  // namespace qxtest
