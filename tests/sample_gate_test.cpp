// The gate: only the active input's samples reach the output, the others
// are refused untouched; the first delivered sample announces the active
// input's type; a flush reaches the output once, the active track's segment
// alone; each input's own state governs its samples; the priming sample of a
// mute start.
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/SourceSettings.h"
#include "tests/kit/SwitcherFixture.h"

#include <chrono>
#include <future>

namespace qxtest {
namespace {

const CMediaType& Stereo44()
{
    static const CMediaType type = PcmType(44100, 2, 16);
    return type;
}
const CMediaType& Mono48()
{
    static const CMediaType type = PcmType(48000, 1, 16);
    return type;
}
const CMediaType& Stereo22()
{
    static const CMediaType type = PcmType(22050, 2, 8);
    return type;
}

// Bytes that tell the pushing pin and the sample number apart.
std::vector<BYTE> Marked(int pin, int n)
{
    return {static_cast<BYTE>(0x10 * (pin + 1) + n), 0xA5, static_cast<BYTE>(n), 0x5A};
}

class Gate : public SwitcherTest {
protected:
    // Three tracks of different formats, connected in order, and the output
    // connected to a recording sink. The settings, when given, are read from
    // beside the source.
    void Build(const SourceSettings* settings = nullptr)
    {
        TestSourceOptions options;
        if (settings)
            options.fileName = settings->MediaPath();
        source_ = AddSource({Stereo44(), Mono48(), Stereo22()}, options);
        ASSERT_TRUE(source_);
        ASSERT_HR(S_OK, AddSwitcherToGraph());
        for (int i = 0; i < 3; i++)
            ASSERT_HR(S_OK, ConnectToFreeInput(source_, i)) << "source pin " << i;
        sink_ = AddSink();
        ASSERT_TRUE(sink_);
        ASSERT_HR(S_OK, ConnectOutput(sink_));
    }

    HRESULT PushMarked(int pin, int n, const AM_MEDIA_TYPE* attach = nullptr)
    {
        return source_->Push(pin, Sample(Marked(pin, n), n * 1000, n * 1000 + 1000, attach));
    }

    TestSource* source_ = nullptr;
    RecordingSink* sink_ = nullptr;
};

TEST_F(Gate, OnlyTheActiveInputReachesTheOutput)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    // No source path is known, so the first input stays active.
    for (int n = 0; n < 3; n++) {
        EXPECT_HR(E_NOINTERFACE, PushMarked(2, n));
        EXPECT_HR(S_OK, PushMarked(0, n));
        EXPECT_HR(E_NOINTERFACE, PushMarked(1, n));
    }
    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_EQ(3u, got.size());
    for (int n = 0; n < 3; n++) {
        EXPECT_EQ(Marked(0, n), got[static_cast<size_t>(n)].bytes);
        EXPECT_HR(S_OK, got[static_cast<size_t>(n)].timeResult);
        EXPECT_EQ(n * 1000, got[static_cast<size_t>(n)].start);
        EXPECT_EQ(n * 1000 + 1000, got[static_cast<size_t>(n)].stop);
    }
}

TEST_F(Gate, FirstDeliveredSampleCarriesTheActiveInputTypeLaterOnesNone)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    // A refused sample does not use up the announcement.
    EXPECT_HR(E_NOINTERFACE, PushMarked(1, 0));
    for (int n = 0; n < 3; n++)
        EXPECT_HR(S_OK, PushMarked(0, n));
    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_EQ(3u, got.size());
    ASSERT_TRUE(got[0].hasMediaType);
    EXPECT_TRUE(MediaTypesEqual(Stereo44(), got[0].mediaType));
    EXPECT_FALSE(got[1].hasMediaType);
    EXPECT_FALSE(got[2].hasMediaType);
}

struct FlagCase {
    const char* label;
    bool syncPoint;
    bool discontinuity;
    bool preroll;
};

void PrintTo(const FlagCase& c, std::ostream* os)
{
    *os << c.label;
}

const FlagCase kFlags[] = {
    {"NoFlags", false, false, false},
    {"SyncPoint", true, false, false},
    {"Discontinuity", false, true, false},
    {"Preroll", false, false, true},
    {"All", true, true, true},
};

class GateFlags : public Gate, public ::testing::WithParamInterface<FlagCase> {};

// The gate adds no flag of its own and keeps the upstream's.
TEST_P(GateFlags, SamplesKeepTheirUpstreamFlags)
{
    const FlagCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    for (int n = 0; n < 2; n++) {
        SampleSpec spec = Sample(Marked(0, n), 500 + n, 700 + n);
        spec.syncPoint = c.syncPoint;
        spec.discontinuity = c.discontinuity;
        spec.preroll = c.preroll;
        EXPECT_HR(S_OK, source_->Push(0, spec));
    }
    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_EQ(2u, got.size());
    for (const ReceivedSample& sample : got) {
        EXPECT_EQ(c.syncPoint, sample.syncPoint);
        EXPECT_EQ(c.discontinuity, sample.discontinuity);
        EXPECT_EQ(c.preroll, sample.preroll);
    }
    EXPECT_EQ(501, got[1].start);
    EXPECT_EQ(701, got[1].stop);
}

INSTANTIATE_TEST_SUITE_P(Switcher, GateFlags, ::testing::ValuesIn(kFlags),
                         [](const auto& info) { return std::string(info.param.label); });

struct InputCase {
    const char* label;
    int pin;
};

void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.label;
}

const InputCase kEveryInput[] = {{"ActiveFirstInput", 0}, {"InactiveTrack2", 1}, {"InactiveTrack3", 2}};

class GateStreamEvents : public Gate, public ::testing::WithParamInterface<InputCase> {};

TEST_P(GateStreamEvents, FlushReachesTheOutput)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    EXPECT_HR(S_OK, source_->BeginFlush(GetParam().pin));
    EXPECT_EQ(1, sink_->BeginFlushCount());
    EXPECT_EQ(0, sink_->EndFlushCount());
    EXPECT_HR(S_OK, source_->EndFlush(GetParam().pin));
    EXPECT_EQ(1, sink_->EndFlushCount());
}

// Each upstream pin is positioned on its own: only the active track's
// segment reaches the renderer.
TEST_P(GateStreamEvents, NewSegmentReachesTheOutputFromTheActiveInputOnly)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    EXPECT_HR(S_OK, source_->NewSegment(GetParam().pin, 100, 90000, 1.0));
    std::vector<ReceivedSegment> segments = sink_->Segments();
    if (GetParam().pin != 0) {
        EXPECT_TRUE(segments.empty()) << "an inactive track's segment reached the renderer";
        return;
    }
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(100, segments.back().start);
    EXPECT_EQ(90000, segments.back().stop);
    EXPECT_EQ(1.0, segments.back().rate);
}

INSTANTIATE_TEST_SUITE_P(Switcher, GateStreamEvents, ::testing::ValuesIn(kEveryInput),
                         [](const auto& info) { return std::string(info.param.label); });

// A seek flushes every upstream pin of a splitter: the renderer hears one
// flush, begun by the first input and ended by the last; meanwhile no sample
// of any input reaches it.
TEST_F(Gate, AFlushOfEveryInputReachesTheOutputOnce)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    for (int pin : {1, 0, 2})
        ASSERT_HR(S_OK, source_->BeginFlush(pin)) << "pin " << pin;
    EXPECT_EQ(1, sink_->BeginFlushCount());
    ASSERT_HR(S_OK, source_->EndFlush(0));
    ASSERT_HR(S_OK, source_->EndFlush(2));
    EXPECT_HR(S_FALSE, PushMarked(0, 0)) << "a sample while another input still flushes";
    EXPECT_EQ(0, sink_->EndFlushCount());
    ASSERT_HR(S_OK, source_->EndFlush(1));
    EXPECT_EQ(1, sink_->BeginFlushCount());
    EXPECT_EQ(1, sink_->EndFlushCount());
    EXPECT_HR(S_OK, PushMarked(0, 1));
    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(Marked(0, 1), got[0].bytes);
    EXPECT_EQ(0, sink_->ArrivalsWhileFlushing());
}

// Upstream tracks end at their own pace (a splitter that streams each track on
// its own thread runs refused ones to their end at once): the renderer hears of
// the end when the track it plays ends, not when a refused one does.
TEST_F(Gate, EndOfStreamOfTheActiveTrackReachesTheOutputOnce)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    EXPECT_HR(S_OK, source_->EndOfStream(0));
    EXPECT_EQ(1, sink_->EndOfStreamCount());
    // Refused tracks that end later add nothing: every track has ended by then.
    EXPECT_HR(S_OK, source_->EndOfStream(1));
    EXPECT_HR(S_OK, source_->EndOfStream(2));
    EXPECT_EQ(1, sink_->EndOfStreamCount());
}

TEST_F(Gate, EndOfStreamOfAnInactiveTrackWaitsForTheActiveOne)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    EXPECT_HR(S_OK, source_->EndOfStream(1));
    EXPECT_HR(S_OK, source_->EndOfStream(2));
    EXPECT_EQ(0, sink_->EndOfStreamCount());
    EXPECT_HR(S_OK, PushMarked(0, 0));
    EXPECT_EQ(1u, sink_->Samples().size());
    EXPECT_HR(S_OK, source_->EndOfStream(0));
    EXPECT_EQ(1, sink_->EndOfStreamCount());
}

TEST_F(Gate, EndedTracksStartAfreshAfterAFlush)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    EXPECT_HR(S_OK, source_->EndOfStream(0));
    ASSERT_HR(S_OK, source_->BeginFlush(0));
    ASSERT_HR(S_OK, source_->EndFlush(0));
    EXPECT_HR(S_OK, PushMarked(0, 1));
    EXPECT_HR(S_OK, source_->EndOfStream(0));
    EXPECT_EQ(2, sink_->EndOfStreamCount());
}

TEST_F(Gate, FlushingTheFirstInputHoldsBackItsSamples)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    ASSERT_HR(S_OK, source_->BeginFlush(0));
    EXPECT_HR(S_FALSE, PushMarked(0, 0));
    ASSERT_HR(S_OK, source_->EndFlush(0));
    EXPECT_HR(S_OK, PushMarked(0, 1));
    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(Marked(0, 1), got[0].bytes);
    EXPECT_EQ(0, sink_->ArrivalsWhileFlushing());
}

TEST_F(Gate, ReceiveMultipleOnAnInactiveInputStopsAtTheFirstSample)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    const std::vector<SampleSpec> three = {Sample(Marked(1, 0), 0, 10), Sample(Marked(1, 1), 10, 20),
                                           Sample(Marked(1, 2), 20, 30)};
    long processed = -1;
    EXPECT_HR(E_NOINTERFACE, source_->PushMultiple(1, three, &processed));
    EXPECT_EQ(0, processed);
    EXPECT_TRUE(sink_->Samples().empty());

    processed = -1;
    EXPECT_HR(S_OK, source_->PushMultiple(0, three, &processed));
    EXPECT_EQ(3, processed);
    EXPECT_EQ(3u, sink_->Samples().size());
}

struct StoppedCase {
    const char* label;
    bool outputConnected;
    int pin;
    HRESULT expected;
};

void PrintTo(const StoppedCase& c, std::ostream* os)
{
    *os << c.label;
}

// The gate refuses an inactive input before anything else; an accepted
// sample meets the first input's checks: the output first, then the state.
const StoppedCase kIdle[] = {
    {"StoppedActiveInput", true, 0, VFW_E_WRONG_STATE},
    {"StoppedInactiveInput", true, 1, E_NOINTERFACE},
    {"UnconnectedOutputActiveInput", false, 0, VFW_E_NOT_CONNECTED},
    {"UnconnectedOutputInactiveInput", false, 2, E_NOINTERFACE},
};

class GateIdle : public SwitcherTest, public ::testing::WithParamInterface<StoppedCase> {};

TEST_P(GateIdle, SamplesAreRefusedWithTheFirstInputsCode)
{
    const StoppedCase& c = GetParam();
    TestSource* source = AddSource({Stereo44(), Mono48(), Stereo22()});
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    for (int i = 0; i < 3; i++)
        ASSERT_HR(S_OK, ConnectToFreeInput(source, i));
    RecordingSink* sink = AddSink();
    if (c.outputConnected) {
        ASSERT_HR(S_OK, ConnectOutput(sink));
    } else {
        // Streaming, so that only the missing output can object.
        ASSERT_HR(S_OK, Graph().Run());
    }
    const BYTE data[] = {1, 2, 3, 4};
    EXPECT_HR(c.expected, source->Push(c.pin, data, sizeof(data), 0, 10));
    EXPECT_TRUE(sink->Samples().empty());
}

INSTANTIATE_TEST_SUITE_P(Switcher, GateIdle, ::testing::ValuesIn(kIdle),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Gate, NonPcmTypeOnAnAcceptedSampleIsARunTimeErrorUntilStopped)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    CMediaType compressed = NonPcmType();
    EXPECT_HR(VFW_E_INVALIDMEDIATYPE, PushMarked(0, 0, &compressed));
    EXPECT_HR(VFW_E_RUNTIME_ERROR, PushMarked(0, 1));
    EXPECT_HR(VFW_E_RUNTIME_ERROR, PushMarked(0, 2));
    EXPECT_TRUE(sink_->Samples().empty());
    LONG_PTR param = 0;
    EXPECT_TRUE(Graph().HasEvent(EC_ERRORABORT, &param, 1000)) << "no EC_ERRORABORT";
    EXPECT_HR(VFW_E_TYPE_NOT_ACCEPTED, static_cast<HRESULT>(param));

    ASSERT_HR(S_OK, Graph().Stop());
    ASSERT_HR(S_OK, Graph().Run());
    EXPECT_HR(S_OK, PushMarked(0, 3));
    ASSERT_EQ(1u, sink_->Samples().size());
    EXPECT_EQ(Marked(0, 3), sink_->Samples()[0].bytes);
}

TEST_F(Gate, PcmTypeOnAnAcceptedSampleIsDelivered)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    CMediaType other = Mono48();
    EXPECT_HR(S_OK, PushMarked(0, 0));
    EXPECT_HR(S_OK, PushMarked(0, 1, &other));
    EXPECT_HR(S_OK, PushMarked(0, 2));
    EXPECT_EQ(3u, sink_->Samples().size());
}

TEST_F(Gate, RefusedSamplesAreNotExamined)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    CMediaType compressed = NonPcmType();
    EXPECT_HR(E_NOINTERFACE, PushMarked(1, 0, &compressed));
    EXPECT_HR(E_NOINTERFACE, PushMarked(2, 0, &compressed));
    // No run-time error was set on the way.
    EXPECT_HR(S_OK, PushMarked(0, 0));
    EXPECT_EQ(1u, sink_->Samples().size());
    EXPECT_FALSE(Graph().HasEvent(EC_ERRORABORT));
}

// From here the settings file beside the source picks the default track;
// without the catalogue that reads it these cases cannot be set up.
class GateWithDefaultTrack : public Gate {
protected:
    // Track 1 is named from the settings, which proves that they are read.
    void BuildWithDefault(const char* defaultTrack)
    {
        ASSERT_TRUE(settings_.Set("Audio_1", "Main"));
        ASSERT_TRUE(settings_.Set("Audio_def", defaultTrack));
        ASSERT_NO_FATAL_FAILURE(Build(&settings_));
        catalogueReady_ = PinId(SwitcherPin(0).Get()) == L"Main";
    }

    SourceSettings settings_;
    bool catalogueReady_ = false;
};

TEST_F(GateWithDefaultTrack, WithTheSecondTrackActiveOnlyItsSamplesPass)
{
    ASSERT_NO_FATAL_FAILURE(BuildWithDefault("2"));
    if (!catalogueReady_)
        GTEST_SKIP() << "the default track from the settings file is not in place yet";
    ASSERT_HR(S_OK, Graph().Run());
    for (int n = 0; n < 3; n++) {
        EXPECT_HR(E_NOINTERFACE, PushMarked(0, n));
        EXPECT_HR(S_OK, PushMarked(1, n));
        EXPECT_HR(E_NOINTERFACE, PushMarked(2, n));
    }
    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_EQ(3u, got.size());
    // A real default track: no priming sample, every sample whole.
    for (int n = 0; n < 3; n++) {
        EXPECT_EQ(Marked(1, n), got[static_cast<size_t>(n)].bytes);
        EXPECT_EQ(n * 1000, got[static_cast<size_t>(n)].start);
    }
    ASSERT_TRUE(got[0].hasMediaType);
    EXPECT_TRUE(MediaTypesEqual(Mono48(), got[0].mediaType));
    EXPECT_FALSE(got[1].hasMediaType);
}

TEST_F(GateWithDefaultTrack, AnyInputFlushingHoldsBackTheActiveTrack)
{
    ASSERT_NO_FATAL_FAILURE(BuildWithDefault("2"));
    if (!catalogueReady_)
        GTEST_SKIP() << "the default track from the settings file is not in place yet";
    ASSERT_HR(S_OK, Graph().Run());
    // Another input's flush empties the renderer too: nothing is delivered into it.
    ASSERT_HR(S_OK, source_->BeginFlush(0));
    EXPECT_HR(S_FALSE, PushMarked(1, 0));
    ASSERT_HR(S_OK, source_->EndFlush(0));
    EXPECT_EQ(0, sink_->ArrivalsWhileFlushing());
    EXPECT_TRUE(sink_->Samples().empty());

    // The active input's own flush holds back its samples by its own state.
    ASSERT_HR(S_OK, source_->BeginFlush(1));
    EXPECT_HR(S_FALSE, PushMarked(1, 1));
    EXPECT_EQ(0, sink_->ArrivalsWhileFlushing());
    ASSERT_HR(S_OK, source_->EndFlush(1));
    EXPECT_HR(S_OK, PushMarked(1, 2));
    ASSERT_EQ(1u, sink_->Samples().size());
    EXPECT_EQ(Marked(1, 2), sink_->Samples()[0].bytes);
}

// Every input has its own run-time error: a refused type on the active track
// leaves the first input's state alone.
TEST_F(GateWithDefaultTrack, ARefusedTypeMarksOnlyItsOwnInput)
{
    ASSERT_NO_FATAL_FAILURE(BuildWithDefault("2"));
    if (!catalogueReady_)
        GTEST_SKIP() << "the default track from the settings file is not in place yet";
    ASSERT_HR(S_OK, Graph().Run());
    CMediaType compressed = NonPcmType();
    EXPECT_HR(VFW_E_INVALIDMEDIATYPE, PushMarked(1, 0, &compressed));
    EXPECT_HR(VFW_E_RUNTIME_ERROR, PushMarked(1, 1));
    ComRef<IAMStreamSelect> select = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
    ASSERT_TRUE(select);
    DWORD count = 0;
    ASSERT_HR(S_OK, select->Count(&count));
    ASSERT_HR(S_OK, select->Enable(0, AMSTREAMSELECTENABLE_ENABLE));
    // The switch stopped and restarted the graph: every input starts clean.
    EXPECT_HR(S_OK, PushMarked(0, 2));
    ASSERT_HR(S_OK, select->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
    EXPECT_HR(S_OK, PushMarked(1, 3));
}

// The first input unconnected and another track connected: the graph still
// streams (the output's buffers are committed, no end of stream is sent).
TEST_F(GateWithDefaultTrack, WithTheFirstInputUnconnectedAnotherTrackStreams)
{
    ASSERT_NO_FATAL_FAILURE(BuildWithDefault("2"));
    if (!catalogueReady_)
        GTEST_SKIP() << "the default track from the settings file is not in place yet";
    ASSERT_HR(S_OK, Graph().Disconnect(source_->PinRef(0).Get(), SwitcherPin(0).Get()));
    ASSERT_HR(S_OK, Graph().Run());
    EXPECT_HR(S_OK, PushMarked(1, 0));
    EXPECT_EQ(1u, sink_->Samples().size());
    EXPECT_EQ(0, sink_->EndOfStreamCount());
}

// Three tracks and a default of 4: the default input is the free input, which
// is the mute input from the first start on. The graph runs.
class MutedGate : public GateWithDefaultTrack {
protected:
    void SetUp() override
    {
        GateWithDefaultTrack::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(BuildWithDefault("4"));
        if (!catalogueReady_)
            GTEST_SKIP() << "the default track from the settings file is not in place yet";
        ASSERT_HR(S_OK, Graph().Run());
    }
};

TEST_F(MutedGate, MuteStartLetsOnePrimingSampleThrough)
{
    EXPECT_HR(S_OK, source_->Push(0, Sample({7, 8, 9, 10}, 5000, 6000)));
    for (int n = 1; n < 3; n++) {
        EXPECT_HR(E_NOINTERFACE, PushMarked(0, n));
        EXPECT_HR(E_NOINTERFACE, PushMarked(1, n));
        EXPECT_HR(E_NOINTERFACE, PushMarked(2, n));
    }
    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(std::vector<BYTE>({7}), got[0].bytes);
    EXPECT_HR(S_OK, got[0].timeResult);
    EXPECT_EQ(0, got[0].start);
    EXPECT_EQ(1, got[0].stop);

    // Every start from stopped primes once more.
    ASSERT_HR(S_OK, Graph().Stop());
    ASSERT_HR(S_OK, Graph().Run());
    EXPECT_HR(S_OK, PushMarked(0, 3));
    EXPECT_HR(E_NOINTERFACE, PushMarked(0, 4));
    got = sink_->Samples();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(std::vector<BYTE>({Marked(0, 3)[0]}), got[1].bytes);
    EXPECT_EQ(0, got[1].start);
    EXPECT_EQ(1, got[1].stop);
}

// With the mute input active no track plays to its end, so the end comes when
// every connected track has ended.
TEST_F(MutedGate, MutedEndOfStreamWaitsForEveryTrack)
{
    EXPECT_HR(S_OK, source_->EndOfStream(0));
    EXPECT_HR(S_OK, source_->EndOfStream(2));
    EXPECT_EQ(0, sink_->EndOfStreamCount());
    EXPECT_HR(S_OK, source_->EndOfStream(1));
    EXPECT_EQ(1, sink_->EndOfStreamCount());
}

// A flush or a restart begins the streams again: every track is to end anew
// before the muted output ends, however many had ended before.
TEST_F(MutedGate, MutedEndOfStreamCountsTheTracksAfreshAfterAFlushAndARestart)
{
    for (int pin : {0, 1, 2})
        EXPECT_HR(S_OK, source_->EndOfStream(pin));
    EXPECT_EQ(1, sink_->EndOfStreamCount());

    source_->FlushAll();  // as a seek flushes every track
    EXPECT_HR(S_OK, source_->EndOfStream(0));
    EXPECT_HR(S_OK, source_->EndOfStream(1));
    EXPECT_EQ(1, sink_->EndOfStreamCount()) << "ended before the third track did, after a flush";
    EXPECT_HR(S_OK, source_->EndOfStream(2));
    EXPECT_EQ(2, sink_->EndOfStreamCount());

    ASSERT_HR(S_OK, Graph().Stop());
    ASSERT_HR(S_OK, Graph().Run());
    EXPECT_HR(S_OK, source_->EndOfStream(2));
    EXPECT_HR(S_OK, source_->EndOfStream(1));
    EXPECT_EQ(2, sink_->EndOfStreamCount()) << "ended before the first track did, after a restart";
    EXPECT_HR(S_OK, source_->EndOfStream(0));
    EXPECT_EQ(3, sink_->EndOfStreamCount());
}

// A flush empties the renderer, which then waits for a sample again to finish
// a pause: while muted, the first input's next sample primes it once more.
TEST_F(MutedGate, MutedFlushPrimesTheRendererAgain)
{
    EXPECT_HR(S_OK, PushMarked(0, 0));
    EXPECT_HR(E_NOINTERFACE, PushMarked(0, 1));
    source_->FlushAll();
    EXPECT_HR(E_NOINTERFACE, PushMarked(1, 2));
    EXPECT_HR(S_OK, PushMarked(0, 3));
    EXPECT_HR(E_NOINTERFACE, PushMarked(0, 4));
    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(std::vector<BYTE>({Marked(0, 3)[0]}), got[1].bytes);
    EXPECT_EQ(0, got[1].start);
    EXPECT_EQ(1, got[1].stop);
}

// Stop takes the filter lock and then waits for the sample inside the gate to
// leave. A lock taken on the gate's path in the other order (the filter lock
// under the receive lock) would wait for Stop for good.
TEST_F(Gate, StopReturnsWhileASampleIsInsideTheGate)
{
    CaseWatchdog watchdog("Stop while a sample is inside the gate", 60000);
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_HR(S_OK, Graph().Run());
    HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE leave = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(inside && leave);

    // The first sample since the output connected: on its way it also takes
    // the active input's type.
    SampleSpec held = Sample(Marked(0, 0), 0, 1000);
    held.onFirstLook = [&] {
        SetEvent(inside);
        WaitForSingleObject(leave, INFINITE);
    };
    watchdog.Step("sending the held sample");
    std::future<HRESULT> push = std::async(std::launch::async, [&] {
        ScopedCom com;
        return source_->Push(0, held);
    });
    if (WaitForSingleObject(inside, 10000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the sample never reached the gate";
        SetEvent(leave);
        push.get();
        return;
    }

    watchdog.Step("stopping while the sample is held");
    std::future<HRESULT> stop = std::async(std::launch::async, [&] {
        ScopedCom com;
        return Graph().Stop();
    });
    // Let Stop get as far as it goes while the sample is held: to the point
    // where it holds the filter lock, which a pin search then waits for.
    std::vector<std::future<void>> probes;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool lockHeld = false;
    while (!lockHeld && std::chrono::steady_clock::now() < until &&
           stop.wait_for(std::chrono::milliseconds(0)) == std::future_status::timeout) {
        probes.push_back(std::async(std::launch::async, [&] {
            ComRef<IPin> pin;
            switcher_->FindPin(L"Output", pin.Put());
        }));
        lockHeld = probes.back().wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
    }
    SetEvent(leave);
    watchdog.Step("waiting for Stop after the sample went on");
    EXPECT_HR(S_OK, stop.get());
    push.get();
    for (std::future<void>& probe : probes)
        probe.get();
    CloseHandle(inside);
    CloseHandle(leave);
    watchdog.Step("after Stop");
    ASSERT_HR(S_OK, Graph().Run());
    EXPECT_HR(S_OK, PushMarked(0, 1));
}

TEST_F(Gate, SwitchAnnouncesTheNewTrackType)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    ComRef<IAMStreamSelect> select = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
    ASSERT_TRUE(select);
    ASSERT_HR(S_OK, Graph().Run());
    EXPECT_HR(S_OK, PushMarked(0, 0));
    DWORD count = 0;
    HRESULT hr = select->Count(&count);
    if (hr == E_NOTIMPL)
        GTEST_SKIP() << "stream selection is not built yet";
    ASSERT_HR(S_OK, hr);
    ASSERT_EQ(3u, count);
    hr = select->Enable(1, AMSTREAMSELECTENABLE_ENABLE);
    if (hr == E_NOTIMPL)
        GTEST_SKIP() << "stream selection is not built yet";
    ASSERT_HR(S_OK, hr);

    EXPECT_HR(E_NOINTERFACE, PushMarked(0, 1));
    EXPECT_HR(S_OK, PushMarked(1, 1));
    EXPECT_HR(S_OK, PushMarked(1, 2));
    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_EQ(3u, got.size());
    ASSERT_TRUE(got[1].hasMediaType) << "the first sample after the switch announces the new track";
    EXPECT_TRUE(MediaTypesEqual(Mono48(), got[1].mediaType));
    EXPECT_FALSE(got[2].hasMediaType);
}

}  // namespace
}  // namespace qxtest
