// Leaks seen from outside the module in the graph a player builds: rounds of
// Wine's File Source (Async) and AVI splitter on a short movie of two PCM
// tracks, the switcher, a Sample Grabber and a Null Renderer, run without a
// clock, switched to the second track while the graph runs, played again and
// let go, must leave the process's handles and private bytes where the same
// rounds without the switcher leave them, the task allocator balanced and the
// module with no object alive.
//
// Wine's splitter gets one of its stream threads stuck now and then when it
// is stopped or flushed while its streams flow and one of them goes to no
// renderer (refused by the switcher, or into a Sample Grabber with nothing
// behind it: no switcher is needed); its Stop then waits for that thread for
// ever. Stopped with every stream at its end it gets stuck far more rarely
// (twice in some 60,000 rounds, both times without the switcher). So each
// round lets the file play to its end before anything stops the graph, the
// switch's own stop included, and plays the new track from the start
// afterwards; the watchdog names the round and step of a hang that is left.
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/FreeRunningGraph.h"
#include "tests/kit/HResult.h"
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

const int kWarmUpRounds = 20;
const int kMeasuredRounds = 180;
const double kMovieSeconds = 0.4;
const DWORD kWaitMs = 10000;  // for audio or an end that must come; far beyond what it takes
// A round takes a tenth of a second; only a deadlock keeps one this long.
const DWORD kRoundDeadlineMs = 30000;
// Wine's graph keeps a handle of every graph made, and its splitter's
// GStreamer pipeline keeps threads and caches of its own; the switcher's
// rounds are measured against as many rounds of the same file without it, in
// the same run. One handle leaked per round adds 180; what Wine's threads and
// caches move between two readings stays in the low tens.
const long kHandleGrowthBound = 20;
// A switcher with its pins, allocator references and track data takes
// kilobytes; leaked every round, 180 of them pass 2 MB. The bound leaves room
// for a few heap segments, which grow in steps of hundreds of kilobytes.
const long long kPrivateBytesGrowthBound = 2 * 1024 * 1024;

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
        ASSERT_TRUE(movie_.Written());
    }
    void TearDown() override
    {
        TaskAllocatorSpy::Instance().Stop();
        EXPECT_EQ(0, CUnknown::ActiveObjects()) << "test filters still alive";
        if (module_) {
            EXPECT_HR(S_OK, module_->CanUnloadNow()) << "a switcher outlived its round";
        }
    }

    // Stops the graph, which has played to its end, and plays it from the start.
    void Replay(SplitterGraph& graph, CaseWatchdog& watchdog)
    {
        watchdog.Step("Stop at the end");
        ASSERT_HR(S_OK, graph.Stop());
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

    // Build, play the first track to the end, switch to the second while the
    // graph runs, play that from the start, release.
    void SwitcherRound(const std::string& name)
    {
        CaseWatchdog watchdog(name + " with the switcher", kRoundDeadlineMs);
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
            ASSERT_HR(S_OK, RemoveClock(graph.Builder()));
            DWORD count = 0;
            ASSERT_HR(S_OK, select->Count(&count));
            ASSERT_EQ(2u, count);

            watchdog.Step("Run");
            ASSERT_HR(S_OK, graph.Run());
            watchdog.Step("playing the first track");
            EXPECT_HR(S_OK, WaitForCompletion(graph.Builder(), kWaitMs)) << "the first track did not end";
            ASSERT_GT(graph.Log().Count(), 0u) << "no audio came";
            const size_t switchedAt = graph.Log().Count();
            watchdog.Step("Enable");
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
    void ReferenceRound(const std::string& name)
    {
        CaseWatchdog watchdog(name + " without the switcher", kRoundDeadlineMs);
        SplitterGraph graph;
        watchdog.Step("building the graph");
        std::string step;
        ASSERT_HR(S_OK, graph.BuildWithoutSwitcher(movie_.Path(), {kFirstLayout, kSecondLayout}, &step)) << step;
        ASSERT_HR(S_OK, RemoveClock(graph.Builder()));
        watchdog.Step("Run");
        ASSERT_HR(S_OK, graph.Run());
        watchdog.Step("playing the first track");
        EXPECT_HR(S_OK, WaitForCompletion(graph.Builder(), kWaitMs)) << "the first track did not end";
        ASSERT_GT(graph.Log().Count(), 0u) << "no audio came";
        watchdog.Step("stopping, seeking and running as a switch");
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

    // What came after the switch is the second track, its type on the first sample.
    void ExpectSecondTrackFrom(const std::vector<LoggedSample>& samples, size_t from)
    {
        ASSERT_LT(from, samples.size()) << "no audio after the switch";
        ASSERT_TRUE(samples[from].hasMediaType) << "the first sample after the switch has no type";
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
