// Leaks seen from outside the module in the graph a player builds: rounds of
// Wine's File Source (Async) and AVI splitter on a movie of two PCM tracks,
// the switcher, a Sample Grabber and a Null Renderer, switched to the second
// track while the first one plays, played to the end and again from the start
// without a clock, and let go, must leave the process's handles and
// private bytes where the same rounds without the switcher leave them, the
// task allocator balanced and the module with no object alive.
//
// Each round plays the first track in real time, as a player does, and
// switches while it plays: Wine's GStreamer splitter gets stuck in its own
// Stop when it is stopped while a stream that a filter refuses still flows
// (shown without the switcher: the reference rounds with the second stream
// into a sink that refuses it hang within some thirty rounds), and in real
// time the refused track has run to its end before the switch. A hang of
// that kind that is left, with no thread in the switcher, counts as the
// platform's only when the reference rounds, run again alone in a child,
// hang the same way; the program then runs once more and says so.
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/FreeRunningGraph.h"
#include "tests/kit/HResult.h"
#include "tests/kit/PlatformHang.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/RoundGrowth.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/SplitterGraph.h"
#include "tests/kit/TaskAllocatorSpy.h"
#include "tests/kit/ToneMovie.h"
#include "Unknown.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

namespace qxtest {
namespace {

// Sized by what the rounds must show: a handle or a switcher leaked in every
// round passes the bounds below many times over.
const int kWarmUpRounds = 10;
const int kMeasuredRounds = 60;
// The first track plays in real time for a while before the switch, as in a
// player; the rest of the file then plays at once, without a clock.
const double kMovieSeconds = 0.25;
const size_t kSamplesBeforeTheSwitch = 3;
const DWORD kWaitMs = 10000;  // for audio or an end that must come; far beyond what it takes
// A round takes a tenth of a second; only a deadlock keeps one this long.
const DWORD kRoundDeadlineMs = 30000;
const char kControlFilter[] = "SplitterGraphRounds.ReferenceRoundsAsTheControlOfAHang";
// Wine's graph keeps a handle of every graph made, and its splitter's
// GStreamer pipeline keeps threads and caches of its own; the switcher's
// rounds are measured against as many rounds of the same file without it, in
// the same run. One handle leaked per round adds 60; what Wine's threads and
// caches move between two readings stays in the low tens.
const long kHandleGrowthBound = 20;
// A switcher with its pins, allocators and track data takes some 8 KB; leaked
// every round, 60 of them pass 384 KB. Between two readings without a leak the
// process's private bytes moved by 64 KB at most.
const long long kPrivateBytesGrowthBound = 384 * 1024;

const avi::AudioTrack kFirstTrack = ToneTrack(44100, 2, 440.0);
const avi::AudioTrack kSecondTrack = ToneTrack(22050, 1, 660.0);
const WaveLayout kFirstLayout = {kFirstTrack.sampleRate, kFirstTrack.channels};
const WaveLayout kSecondLayout = {kSecondTrack.sampleRate, kSecondTrack.channels};

bool NearTone(double measured, double expected)
{
    return std::fabs(measured - expected) <= expected * 0.02;
}

class SplitterGraphRounds : public ::testing::Test {
protected:
    SplitterGraphRounds() : movie_({kFirstTrack, kSecondTrack}, kMovieSeconds) {}

    void SetUp() override
    {
        ASSERT_HR(S_OK, com_.Result());
        module_ = &ModuleUnderTest::Instance();
        ASSERT_TRUE(module_->Loaded());
        ASSERT_TRUE(movie_.Written()) << movie_.Error();
    }
    void TearDown() override
    {
        TaskAllocatorSpy::Instance().Stop();
        EXPECT_EQ(0, CUnknown::ActiveObjects()) << "test filters still alive";
        if (module_) {
            EXPECT_HR(S_OK, module_->CanUnloadNow()) << "a switcher outlived its round";
        }
    }

    // Stops the graph, which has played to its end, and plays it from the
    // start, without a clock.
    void Replay(SplitterGraph& graph, CaseWatchdog& watchdog)
    {
        watchdog.Step("Stop at the end");
        ASSERT_HR(S_OK, graph.Stop());
        ASSERT_HR(S_OK, RemoveClock(graph.Builder()));
        LONGLONG start = 0;
        EXPECT_HR(S_OK, graph.Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                      AM_SEEKING_NoPositioning));
        watchdog.Step("Run from the start");
        ASSERT_HR(S_OK, graph.Run());
        watchdog.Step("playing to the end again");
        EXPECT_HR(S_OK, WaitForCompletion(graph.Builder(), kWaitMs)) << "the replay did not end";
        watchdog.Step("the last Stop");
        ASSERT_HR(S_OK, graph.Stop());
    }

    // Waits until the first track has played for a few samples in real time.
    void WaitForAudio(SplitterGraph& graph)
    {
        for (DWORD waited = 0; graph.Log().Count() < kSamplesBeforeTheSwitch && waited < kWaitMs; waited++)
            Sleep(1);
        ASSERT_GE(graph.Log().Count(), kSamplesBeforeTheSwitch) << "no audio came";
    }

    // Build, run the first track, switch to the second while the streams
    // flow, play to the end and again from the start, release.
    void SwitcherRound(const std::string& name)
    {
        CaseWatchdog watchdog(name + " with the switcher", kRoundDeadlineMs, kControlFilter);
        watchdog.Step("creating the switcher");
        HRESULT hr = E_FAIL;
        ComRef<IBaseFilter> switcher = module_->CreateSwitcher(&hr);
        ASSERT_HR(S_OK, hr);
        SplitterGraph graph;
        {
            ComRef<IAMStreamSelect> select = switcher.As<IAMStreamSelect>(IID_IAMStreamSelect);
            ASSERT_TRUE(select);
            watchdog.Step("building the graph");
            std::string step;
            ASSERT_HR(S_OK, graph.Build(switcher.Get(), movie_.Path(), {kFirstLayout, kSecondLayout}, &step)) << step;
            DWORD count = 0;
            ASSERT_HR(S_OK, select->Count(&count));
            ASSERT_EQ(2u, count);

            watchdog.Step("Run");
            ASSERT_HR(S_OK, graph.Run());
            watchdog.Step("playing the first track");
            ASSERT_NO_FATAL_FAILURE(WaitForAudio(graph));
            // The new track's first sample may come before Enable returns.
            const size_t switchedAt = graph.Log().Count();
            watchdog.Step("Enable while the streams flow");
            ASSERT_HR(S_OK, select->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
            watchdog.Step("the end after the switch");
            EXPECT_HR(S_OK, WaitForCompletion(graph.Builder(), kWaitMs)) << "no end after the switch";
            ASSERT_NO_FATAL_FAILURE(Replay(graph, watchdog));
            ExpectSecondTrackFrom(graph.Log().Samples(), switchedAt);
        }
        watchdog.Step("releasing the graph");
        graph.Release();
        watchdog.Step("releasing the switcher");
        ASSERT_EQ(0u, switcher.ReleaseAndCount()) << "the switcher outlived its graph";
    }

    // The same round without the switcher: the graph is stopped, sought to
    // where it was and run again as the switch does it, then played again.
    // With refuseOthers the second stream goes into a sink that refuses its
    // samples as the switcher does: the control of a hang.
    void ReferenceRound(const std::string& name, bool refuseOthers = false)
    {
        CaseWatchdog watchdog(name + " without the switcher", kRoundDeadlineMs);
        SplitterGraph graph;
        watchdog.Step("building the graph");
        std::string step;
        ASSERT_HR(S_OK, graph.BuildWithoutSwitcher(movie_.Path(), {kFirstLayout, kSecondLayout}, &step, refuseOthers))
            << step;
        watchdog.Step("Run");
        ASSERT_HR(S_OK, graph.Run());
        watchdog.Step("playing the first track");
        ASSERT_NO_FATAL_FAILURE(WaitForAudio(graph));
        watchdog.Step("stopping, seeking and running as a switch, while the streams flow");
        LONGLONG position = 0;
        graph.Seeking()->GetCurrentPosition(&position);
        ASSERT_HR(S_OK, graph.Stop());
        graph.Seeking()->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        ASSERT_HR(S_OK, graph.Run());
        watchdog.Step("the end after the seek");
        EXPECT_HR(S_OK, WaitForCompletion(graph.Builder(), kWaitMs)) << "no end after the seek";
        ASSERT_NO_FATAL_FAILURE(Replay(graph, watchdog));
        watchdog.Step("releasing the graph");
        graph.Release();
    }

    // What came after the switch is the second track, its type on the first
    // sample; samples of the first track may still have come after 'from',
    // before the switch stopped the graph.
    void ExpectSecondTrackFrom(const std::vector<LoggedSample>& samples, size_t from)
    {
        while (from < samples.size() && !samples[from].hasMediaType)
            from++;
        ASSERT_LT(from, samples.size()) << "no sample with the new track's type after the switch";
        EXPECT_EQ(&movie_.Tracks()[1], movie_.TrackWithFormat(samples[from].mediaType));
        std::vector<BYTE> heard;
        for (size_t i = from; i < samples.size(); i++)
            heard.insert(heard.end(), samples[i].bytes.begin(), samples[i].bytes.end());
        const double tone = avi::MeasureToneHz(heard.data(), heard.size(), kSecondTrack.sampleRate,
                                               kSecondTrack.channels, kSecondTrack.bitsPerSample);
        EXPECT_TRUE(NearTone(tone, kSecondTrack.toneHz)) << tone << " Hz";
    }

    ScopedCom com_;
    ModuleUnderTest* module_ = nullptr;
    ToneMovie movie_;
};

// The control of a hang in the switcher's rounds: only run as such, it plays
// the reference rounds until one hangs or the rounds are over.
TEST_F(SplitterGraphRounds, ReferenceRoundsAsTheControlOfAHang)
{
    if (ControlHuntRounds() == 0)
        GTEST_SKIP() << "runs only as the control of a hang";
    for (int round = 0; round < ControlHuntRounds(); round++)
        ASSERT_NO_FATAL_FAILURE(ReferenceRound("control round " + std::to_string(round), true));
}

TEST_F(SplitterGraphRounds, LeaveHandlesPrivateBytesAndTaskMemoryFlat)
{
    RoundGrowth reference;
    ASSERT_NO_FATAL_FAILURE(MeasureRounds(
        kWarmUpRounds, kMeasuredRounds, [this](const std::string& name) { ReferenceRound(name); }, &reference));

    // Wine's graph, splitter, grabber and renderers free every task allocator
    // block they take in these rounds (the rounds without the switcher leave
    // none out), so a block still out after the switcher's rounds is its own.
    TaskAllocatorSpy& spy = TaskAllocatorSpy::Instance();
    HRESULT spying = spy.Start();
    RoundGrowth switcher;
    ASSERT_NO_FATAL_FAILURE(MeasureRounds(
        kWarmUpRounds, kMeasuredRounds, [this](const std::string& name) { SwitcherRound(name); }, &switcher));
    HRESULT revoked = spy.Stop();

    ExpectGrowthWithin(reference, switcher, kWarmUpRounds, kMeasuredRounds,
                       {kHandleGrowthBound, kPrivateBytesGrowthBound});
    ExpectTaskAllocatorBalanced(spying, revoked);
}

}  // namespace
}  // namespace qxtest
