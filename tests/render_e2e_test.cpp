// The module in the real Wine graph: RenderFile of a movie with three PCM
// tracks of different rates and channel counts, with the module registered in
// the prefix, gives one switcher that takes every track and feeds the
// DirectSound renderer; the graph runs to its end. With a capturing sink in the
// renderer's place (and no clock, so that the file plays as fast as it is
// read) only the active track is heard, told apart from the others by its tone;
// and seeking the graph while the second track plays reaches the splitter
// through the switcher's output pin.
//
// Wine's splitter offers its streams in an order of its own from run to run,
// so a track is known by the format its input connected with, never by its
// position in the file.
// test-lock: registry
#include "tests/kit/FreeRunningGraph.h"
#include "tests/kit/CapturingRenderer.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/GraphFilters.h"
#include "tests/kit/HResult.h"
#include "tests/kit/HeardTones.h"
#include "tests/kit/MediaTypes.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/SwitcherIds.h"
#include "tests/kit/TestGraph.h"
#include "tests/kit/ToneMovie.h"
#include "Unknown.h"

#include <algorithm>
#include <dshow.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace qxtest {
namespace {

// Long enough for a few windows of tone, short enough for the DirectSound
// renderer, which plays in real time.
const double kSeconds = 1.0;
const unsigned kWindowMs = 100;
const double kToneTolerance = 0.05;
// A bound on waiting for the end of a run, so that a graph that never ends
// fails the test instead of hanging it; not a measure of speed.
const DWORD kCompletionWaitMs = 20000;
const REFERENCE_TIME kUnitsPerSecond = 10000000;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

const WAVEFORMATEX& WaveFormat(const AM_MEDIA_TYPE& mt)
{
    return *reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
}

class RenderedMovie : public ::testing::Test {
protected:
    RenderedMovie() : movie_(ThreeDistinctTracks(), kSeconds) {}

    void SetUp() override
    {
        ASSERT_HR(S_OK, com_.Result());
        ASSERT_TRUE(Module().Loaded()) << Narrow(Module().LoadError());
        // The graph finds the switcher through the filter mapper.
        ASSERT_HR(S_OK, Module().RegisterServer());
        ASSERT_TRUE(movie_.Written()) << Narrow(movie_.Path());
        ASSERT_HR(S_OK, graph_.Create());
        builder_ = ComRef<IGraphBuilder>::Share(graph_.Builder());
    }

    void TearDown() override
    {
        switcher_.Reset();
        graph_.Release();
        if (builder_) {
            EXPECT_EQ(0u, builder_.ReleaseAndCount()) << "the graph outlived the test";
        }
        if (sink_) {
            EXPECT_EQ(0u, sink_.ReleaseAndCount()) << "the graph kept the capturing sink";
        }
        EXPECT_EQ(0, CUnknown::ActiveObjects()) << "test filters still alive";
        EXPECT_HR(S_OK, Module().CanUnloadNow()) << "a switcher outlived its graph";
    }

    static ModuleUnderTest& Module() { return ModuleUnderTest::Instance(); }

    void Render()
    {
        ASSERT_HR(S_OK, graph_.Builder()->RenderFile(movie_.Path().c_str(), nullptr));
        std::vector<ComRef<IBaseFilter>> switchers = FiltersOfClass(graph_.Builder(), kClsidSwitcher);
        ASSERT_EQ(1u, switchers.size()) << "one switcher for every track";
        switcher_ = switchers[0];
    }

    // The switcher's inputs in track order: pin 0, then the extra inputs.
    std::vector<ComRef<IPin>> Inputs()
    {
        std::vector<ComRef<IPin>> inputs;
        for (const ComRef<IPin>& pin : EnumeratePins(switcher_.Get()))
            if (PinDirection(pin.Get()) == PINDIR_INPUT)
                inputs.push_back(pin);
        return inputs;
    }

    ComRef<IPin> Output() { return FindPinById(switcher_.Get(), L"Output"); }

    // The file's track that an input carries, known by its connection format.
    const avi::AudioTrack* TrackOf(IPin* input, CMediaType* type = nullptr)
    {
        CMediaType connected;
        if (!ConnectionType(input, &connected))
            return nullptr;
        if (type)
            *type = connected;
        return movie_.TrackWithFormat(connected);
    }

    // The DirectSound renderer gives way to a capturing sink, and the graph
    // loses its clock.
    void CaptureOutput()
    {
        sink_ = CapturingRenderer::Create(AcceptsPcm());
        ASSERT_TRUE(sink_);
        ComRef<IPin> output = Output();
        ASSERT_TRUE(output);
        ASSERT_HR(S_OK, ReplaceDownstream(graph_.Builder(), output.Get(), sink_.Get(), sink_->InputRef().Get(),
                                          L"Capturing renderer"));
        ASSERT_HR(S_OK, RemoveClock(builder_.Get()));
    }

    // Waits for EC_COMPLETE; an abort on the way fails.
    ::testing::AssertionResult Completes()
    {
        long code = 0;
        HRESULT hr = WaitForCompletion(builder_.Get(), kCompletionWaitMs, &code);
        if (hr == S_OK)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no EC_COMPLETE within " << kCompletionWaitMs << " ms: "
                                             << HrText(hr) << ", last event " << code;
    }

    // The heard audio is the track's tone throughout and lasts as long as expected.
    void ExpectHeard(const avi::AudioTrack& track, const AM_MEDIA_TYPE& format, double seconds)
    {
        std::vector<ReceivedSample> samples = sink_->Input()->Samples();
        ASSERT_FALSE(samples.empty());
        std::vector<BYTE> heard = JoinedData(samples);
        EXPECT_TRUE(AllTonesNear(TonesPerWindow(heard, WaveFormat(format), kWindowMs), track.toneHz, kToneTolerance));
        EXPECT_NEAR(seconds, SecondsOf(heard.size(), WaveFormat(format)), 0.02);
        for (const ReceivedSample& sample : samples) {
            if (sample.hasMediaType) {
                EXPECT_TRUE(MediaTypesEqual(format, sample.mediaType)) << "a type of another track came along";
            }
        }
    }

    ScopedCom com_;
    ToneMovie movie_;
    TestGraph graph_;
    ComRef<IGraphBuilder> builder_;
    ComRef<IBaseFilter> switcher_;
    ComRef<CapturingRenderer> sink_;
};

TEST_F(RenderedMovie, OneSwitcherTakesEveryTrackAndFeedsTheDirectSoundRenderer)
{
    ASSERT_NO_FATAL_FAILURE(Render());
    std::vector<ComRef<IPin>> inputs = Inputs();
    ASSERT_EQ(4u, inputs.size()) << "three tracks and one free input";

    ComRef<IBaseFilter> splitter = OwnerOf(ConnectedPeer(inputs[0].Get()).Get());
    ASSERT_TRUE(splitter);
    std::set<const avi::AudioTrack*> tracks;
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE("input " + std::to_string(i + 1));
        ASSERT_TRUE(IsConnected(inputs[i].Get()));
        EXPECT_EQ(splitter.Get(), OwnerOf(ConnectedPeer(inputs[i].Get()).Get()).Get()) << "straight from the splitter";
        EXPECT_EQ(TrackName(i + 1), PinName(inputs[i].Get()));
        const avi::AudioTrack* track = TrackOf(inputs[i].Get());
        EXPECT_NE(nullptr, track) << "a format of the file's tracks";
        tracks.insert(track);
    }
    EXPECT_EQ(3u, tracks.size()) << "each track on an input of its own";
    EXPECT_FALSE(IsConnected(inputs[3].Get()));
    EXPECT_EQ(TrackName(4), PinName(inputs[3].Get()));

    ComRef<IPin> output = Output();
    ASSERT_TRUE(output);
    ComRef<IBaseFilter> renderer = OwnerOf(ConnectedPeer(output.Get()).Get());
    ASSERT_TRUE(renderer);
    EXPECT_TRUE(IsEqualCLSID(CLSID_DSoundRender, ClassOf(renderer.Get())));
    EXPECT_EQ(1u, FiltersOfClass(graph_.Builder(), CLSID_DSoundRender).size()) << "one renderer for all tracks";
    renderer.Reset();
    CMediaType played, first;
    ASSERT_TRUE(ConnectionType(output.Get(), &played));
    ASSERT_TRUE(ConnectionType(inputs[0].Get(), &first));
    EXPECT_TRUE(MediaTypesEqual(first, played)) << "the renderer plays the first track's format";

    ASSERT_HR(S_OK, graph_.Run());
    EXPECT_TRUE(Completes());
}

TEST_F(RenderedMovie, OnlyTheFirstTrackIsHeard)
{
    ASSERT_NO_FATAL_FAILURE(Render());
    ASSERT_NO_FATAL_FAILURE(CaptureOutput());
    std::vector<ComRef<IPin>> inputs = Inputs();
    ASSERT_EQ(4u, inputs.size());
    CMediaType format;
    const avi::AudioTrack* first = TrackOf(inputs[0].Get(), &format);
    ASSERT_NE(nullptr, first) << Describe(format);

    ASSERT_HR(S_OK, graph_.Run());
    ASSERT_TRUE(Completes());
    EXPECT_EQ(1, sink_->CompletionsSent());
    ASSERT_NO_FATAL_FAILURE(ExpectHeard(*first, format, kSeconds));
    EXPECT_LE(1, sink_->Input()->EndOfStreamCount());
}

TEST_F(RenderedMovie, SeekingReachesTheSplitterWhileTheSecondTrackPlays)
{
    ASSERT_TRUE(movie_.SetSetting("Audio_def", "2"));
    ASSERT_NO_FATAL_FAILURE(Render());
    ASSERT_NO_FATAL_FAILURE(CaptureOutput());
    std::vector<ComRef<IPin>> inputs = Inputs();
    ASSERT_EQ(4u, inputs.size());
    CMediaType format;
    const avi::AudioTrack* second = TrackOf(inputs[1].Get(), &format);
    ASSERT_NE(nullptr, second) << Describe(format);
    // The splitter's stream behind the first input, which the output's seeking positions too.
    ComRef<IMediaSeeking> upstream = ConnectedPeer(inputs[0].Get()).As<IMediaSeeking>(IID_IMediaSeeking);
    ASSERT_TRUE(upstream);

    ASSERT_HR(S_OK, graph_.Run());
    ASSERT_TRUE(Completes());
    ASSERT_NO_FATAL_FAILURE(ExpectHeard(*second, format, kSeconds));

    // Sought while stopped, as a player's track switch seeks: the graph's
    // seeking goes through the capturing sink to the switcher's output pin,
    // and from there to the splitter's stream of the active second input and
    // to that of the first input, through which Wine's splitter moves the file.
    ASSERT_HR(S_OK, graph_.Stop());
    sink_->Input()->ClearRecords();
    ComRef<IMediaSeeking> seeking = builder_.As<IMediaSeeking>(IID_IMediaSeeking);
    ASSERT_TRUE(seeking);
    LONGLONG half = kUnitsPerSecond / 2;
    ASSERT_HR(S_OK, seeking->SetPositions(&half, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
    LONGLONG current = -1, stop = -1;
    ASSERT_HR(S_OK, upstream->GetPositions(&current, &stop));
    EXPECT_EQ(half, current) << "the splitter's stream behind the first input was sought";

    // Every stream of the splitter starts again from there: the second track
    // is heard from half-way, and only it.
    ASSERT_HR(S_OK, graph_.Run());
    ASSERT_TRUE(Completes());
    std::vector<ReceivedSample> samples = sink_->Input()->Samples();
    ASSERT_FALSE(samples.empty());
    // The active track's stream was sought itself: its samples are stamped
    // from the new position (Wine's splitter stamps a stream that was not
    // sought with its time from the file's beginning).
    EXPECT_EQ(0, samples.front().start);
    ASSERT_NO_FATAL_FAILURE(ExpectHeard(*second, format, kSeconds - 0.5));
}

}  // namespace
}  // namespace qxtest
