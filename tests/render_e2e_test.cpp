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
// so an input is known by the format it connected with, never by its
// position among the switcher's pins; the switcher's tracks follow the file.
// Opened through Wine's MCI driver, the file reaches the switcher in lower
// case, and is still found by the path the player wrote.
// test-lock: registry
#include "include/ISwitcherControl.h"
#include "tests/kit/FreeRunningGraph.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/GraphFilters.h"
#include "tests/kit/HResult.h"
#include "tests/kit/HeardTones.h"
#include "tests/kit/MediaTypes.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/ShortGraph.h"
#include "tests/kit/SwitcherIds.h"
#include "tests/kit/TestGraph.h"
#include "tests/kit/TestSink.h"
#include "tests/kit/ToneMovie.h"
#include "Unknown.h"

#include <algorithm>
#include <cstdio>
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
        ASSERT_TRUE(movie_.Written()) << movie_.Error();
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

    // RenderFile, every track into one switcher. Where Wine's builder left a
    // stream out of the switcher, as it does under load with or without the
    // switcher, the test builds the graph in RenderFile's order and says so;
    // only then may RenderFile have rendered in part.
    void Render()
    {
        builder_.Reset();
        SwitcherGraph made = RenderIntoOneSwitcher(graph_, movie_.Path(), kClsidSwitcher);
        builder_ = ComRef<IGraphBuilder>::Share(graph_.Builder());
        if (made.shortNote.empty()) {
            ASSERT_HR(S_OK, made.rendered);
        } else {
            ASSERT_TRUE(made.rendered == S_OK || made.rendered == VFW_S_PARTIAL_RENDER) << HrText(made.rendered);
            RecordProperty("short_graph", made.shortNote);
        }
        ASSERT_HR(S_OK, made.hr) << made.failedStep;
        std::vector<ComRef<IBaseFilter>> switchers = FiltersOfClass(graph_.Builder(), kClsidSwitcher);
        ASSERT_EQ(1u, switchers.size()) << "one switcher for every track";
        switcher_ = switchers[0];
    }

    // The switcher's inputs in pin order: pin 0, then the extra inputs.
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

    // The input that carries the file's track at that index (0-based), or none.
    ComRef<IPin> InputOfFileTrack(size_t index)
    {
        for (const ComRef<IPin>& input : Inputs())
            if (TrackOf(input.Get()) == &movie_.Tracks()[index])
                return input;
        return ComRef<IPin>();
    }

    // The file's index of the track an input carries; -1 when none.
    int FileIndexOf(IPin* input)
    {
        const avi::AudioTrack* track = TrackOf(input);
        return track ? static_cast<int>(track - &movie_.Tracks()[0]) : -1;
    }

    // The DirectSound renderer gives way to a capturing sink, and the graph
    // loses its clock.
    void CaptureOutput()
    {
        sink_ = TestSink::Create(ActsAsRenderer());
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
    ComRef<TestSink> sink_;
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
        // Named for the file's track it carries, whichever came first.
        EXPECT_EQ(TrackName(FileIndexOf(inputs[i].Get()) + 1), PinName(inputs[i].Get()));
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
    EXPECT_TRUE(MediaTypesEqual(first, played)) << "the output took the first input's format";

    ASSERT_HR(S_OK, graph_.Run());
    EXPECT_TRUE(Completes());
}

// Wine's MCI driver renders the file in a graph of its own and hands the file
// source the path in lower case; a player that asks for the switcher of the
// file it opened spells the path as it wrote it.
TEST_F(RenderedMovie, AFileOpenedThroughMciFindsItsSwitcherAsThePlayerSpellsIt)
{
    HMODULE module = GetModuleHandleW(Module().Path().c_str());
    ASSERT_TRUE(module);
    auto find = reinterpret_cast<PFN_GetInstance>(reinterpret_cast<void*>(GetProcAddress(module, "GetInstance")));
    ASSERT_TRUE(find);
    std::wstring open = L"open \"" + movie_.Path() + L"\" type mpegvideo alias qxmovie";
    wchar_t reply[128] = {};
    MCIERROR error = mciSendStringW(open.c_str(), reply, 128, nullptr);
    ASSERT_EQ(0u, error) << "the MCI driver did not open the file";
    ISwitcherControl* control = find(movie_.Path().c_str());
    LPCWSTR held = nullptr;
    HRESULT hr = control ? control->GetSourceFileName(&held) : E_POINTER;
    std::wstring heldPath = hr == S_OK && held ? held : L"";
    EXPECT_EQ(0u, mciSendStringW(L"close qxmovie", nullptr, 0, nullptr));
    ASSERT_NE(nullptr, control) << "no switcher found for " << Narrow(movie_.Path());
    EXPECT_HR(S_OK, hr);
    EXPECT_EQ(0, CompareStringOrdinal(heldPath.c_str(), -1, movie_.Path().c_str(), -1, TRUE) - CSTR_EQUAL)
        << "the switcher holds " << Narrow(heldPath);
}

TEST_F(RenderedMovie, OnlyTheFirstTrackIsHeard)
{
    ASSERT_NO_FATAL_FAILURE(Render());
    ASSERT_NO_FATAL_FAILURE(CaptureOutput());
    std::vector<ComRef<IPin>> inputs = Inputs();
    ASSERT_EQ(4u, inputs.size());
    // The file's first track plays, whichever input it came by.
    ComRef<IPin> input = InputOfFileTrack(0);
    ASSERT_TRUE(input);
    CMediaType format;
    const avi::AudioTrack* first = TrackOf(input.Get(), &format);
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
    ComRef<IPin> input = InputOfFileTrack(1);
    ASSERT_TRUE(input);
    CMediaType format;
    const avi::AudioTrack* second = TrackOf(input.Get(), &format);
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
