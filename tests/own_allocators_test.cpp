// Upstream pins that insist on allocators of their own, as some splitters'
// do, with buffers fit to each track's format (100 ms of 44.1 kHz stereo,
// 48 kHz stereo and 22.05 kHz mono differ in size), and the switcher's output
// connected before its inputs, after the first one (RenderFile's order) or
// after all of them: every accepted sample reaches the sink whole and in
// order through every switch, the first one after a switch with the new
// track's type; no sample arrives in, and nothing is written into, a buffer
// of an upstream pin; a Stop while every pin pushes from a thread of its own
// returns. And a type attached to a sample without IMediaSample2 survives
// the copy into the output's buffer.
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/OrderedSwitcherGraph.h"
#include "tests/kit/SwitcherFixture.h"
#include "tests/kit/TrackPattern.h"

#include <string>

namespace qxtest {
namespace {

// Only a hang takes this long.
const DWORD kCaseDeadlineMs = 30000;
// More samples per track than its allocator has buffers, so that each
// buffer comes back and is found as its pin left it.
const int kRoundsPerSwitch = 4;
const int kStopCycles = 6;
const long kPushedBeforeStop = 20;

const std::vector<CMediaType>& Tracks()
{
    // The last track's buffers are the largest: the output's buffers, decided
    // when it connected, must grow for it.
    static const std::vector<CMediaType> tracks = {PcmType(44100, 2, 16), PcmType(22050, 1, 16),
                                                   PcmType(48000, 2, 16)};
    return tracks;
}

class OwnAllocators : public SwitcherTest, public ::testing::WithParamInterface<OutputOrder> {
protected:
    void TearDown() override
    {
        select_.Reset();
        SwitcherTest::TearDown();
    }

    void Build()
    {
        ComRef<TestSource> source = TestSource::Create(Tracks(), InsistsOnItsAllocators());
        ASSERT_TRUE(source);
        ASSERT_HR(S_OK, AddFilter(source.Get(), L"Own allocators"));
        source_ = source.Get();
        ASSERT_HR(S_OK, AddSwitcherToGraph());
        sink_ = AddSink();
        ASSERT_TRUE(sink_);
        const OutputOrder order = GetParam();
        if (order == OutputOrder::BeforeInputs) {
            ASSERT_HR(S_OK, ConnectOutput(sink_, &Tracks()[0]));
        }
        for (int i = 0; i < source_->PinCount(); i++) {
            ASSERT_HR(S_OK, ConnectToFreeInput(source_->PinRef(i).Get())) << "track " << i;
            if (i == 0 && order == OutputOrder::AfterFirstInput) {
                ASSERT_HR(S_OK, ConnectOutput(sink_));
            }
        }
        if (order == OutputOrder::AfterAllInputs) {
            ASSERT_HR(S_OK, ConnectOutput(sink_));
        }
        select_ = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
        ASSERT_TRUE(select_);
        // A player counts the entries before it enables one.
        DWORD count = 0;
        ASSERT_HR(S_OK, select_->Count(&count));
        ASSERT_EQ(Tracks().size(), count);
    }

    void ExpectNoForeignWrites()
    {
        for (int i = 0; i < source_->PinCount(); i++)
            EXPECT_EQ(0, source_->Pin(i)->Counts().foreignWrites) << "a buffer of track " << i << "'s own was written";
    }

    // Until, since the last start, every pin has sent `count` samples and the
    // playing track has had `count` of them taken.
    ::testing::AssertionResult WaitUntilEveryPinPushes(long count, int playing)
    {
        for (int waited = 0;; waited++) {
            bool done = source_->Pin(playing)->AcceptedSinceStart() >= count;
            for (int i = 0; i < source_->PinCount(); i++)
                done = done && source_->Pin(i)->SentSinceStart() >= count;
            if (done)
                return ::testing::AssertionSuccess();
            if (waited == 10000)
                return ::testing::AssertionFailure() << "the pins stopped pushing, or track " << playing
                                                     << "'s samples were not taken";
            Sleep(1);
        }
    }

    TestSource* source_ = nullptr;  // the fixture holds it
    TestSink* sink_ = nullptr;
    ComRef<IAMStreamSelect> select_;
};

TEST_P(OwnAllocators, EveryAcceptedSampleArrivesWholeThroughEverySwitch)
{
    CaseWatchdog watchdog(std::string("own allocators, ") + OrderName(GetParam()), kCaseDeadlineMs);
    ASSERT_NO_FATAL_FAILURE(Build());
    watchdog.Step("Run");
    ASSERT_HR(S_OK, Graph().Run());

    struct Expected {
        int track;
        long sequence;
        bool typed;
    };
    std::vector<Expected> expected;
    // The first input plays first; then every track follows every other one.
    const int playing[] = {0, 1, 2, 0, 2, 1, 0};
    for (size_t phase = 0; phase < sizeof(playing) / sizeof(playing[0]); phase++) {
        const int active = playing[phase];
        if (phase > 0) {
            watchdog.Step("Enable");
            ASSERT_HR(S_OK, select_->Enable(active, AMSTREAMSELECTENABLE_ENABLE));
        }
        watchdog.Step("sending on every track");
        for (int round = 0; round < kRoundsPerSwitch; round++) {
            for (int track = 0; track < source_->PinCount(); track++) {
                TestSourcePin* pin = source_->Pin(track);
                const long sequence = pin->Sent();
                HRESULT hr = pin->SendNext();
                if (track != active) {
                    EXPECT_HR(E_NOINTERFACE, hr) << "track " << track << " while " << active << " plays";
                    continue;
                }
                ASSERT_HR(S_OK, hr) << "track " << track << ", sample " << sequence;
                expected.push_back({track, sequence, round == 0});
                std::vector<ReceivedSample> got = sink_->Samples();
                ASSERT_EQ(expected.size(), got.size());
                EXPECT_FALSE(source_->OwnsMemory(got.back().data))
                    << "track " << track << "'s sample " << sequence << " reached the sink in a source pin's buffer";
            }
        }
    }

    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); i++) {
        const Expected& e = expected[i];
        const ReceivedSample& r = got[i];
        const long bytes = source_->Pin(e.track)->SampleBytes();
        EXPECT_TRUE(r.bytes == TrackPattern(e.track, e.sequence, bytes))
            << "sample " << i << " (track " << e.track << ", sample " << e.sequence << " of " << bytes
            << " bytes) arrived as " << r.bytes.size() << " other bytes";
        EXPECT_EQ(e.sequence * TestSourcePin::kSampleDuration, r.start) << "sample " << i;
        EXPECT_EQ(e.typed, r.hasMediaType) << "sample " << i << " of track " << e.track;
        if (e.typed && r.hasMediaType) {
            EXPECT_TRUE(MediaTypesEqual(Tracks()[static_cast<size_t>(e.track)], r.mediaType)) << "sample " << i;
        }
    }
    ExpectNoForeignWrites();
}

TEST_P(OwnAllocators, StopWhileEveryPinPushesReturns)
{
    CaseWatchdog watchdog(std::string("own allocators, pushing threads, ") + OrderName(GetParam()), kCaseDeadlineMs);
    ASSERT_NO_FATAL_FAILURE(Build());
    source_->SetPushing(true);
    int playing = 0;
    for (int cycle = 0; cycle < kStopCycles; cycle++) {
        watchdog.Step("Run");
        ASSERT_HR(S_OK, Graph().Run());
        watchdog.Step("waiting for every pin to push");
        ASSERT_TRUE(WaitUntilEveryPinPushes(kPushedBeforeStop, playing)) << "cycle " << cycle;
        if (cycle % 2 == 1) {
            // A switch stops and restarts the graph while the threads push.
            watchdog.Step("Enable while every pin pushes");
            playing = (cycle / 2 + 1) % source_->PinCount();
            ASSERT_HR(S_OK, select_->Enable(playing, AMSTREAMSELECTENABLE_ENABLE));
            ASSERT_TRUE(WaitUntilEveryPinPushes(kPushedBeforeStop, playing)) << "cycle " << cycle << ", after the switch";
        }
        watchdog.Step("Stop while every pin pushes");
        ASSERT_HR(S_OK, Graph().Stop()) << "cycle " << cycle;
    }
    watchdog.Step("checking what arrived");
    source_->SetPushing(false);

    // Each arrival is one whole sample of one track, each track's in order;
    // where the playing track changes, the first sample announces its type.
    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_FALSE(got.empty());
    std::vector<long> last(Tracks().size(), -1);
    int previous = -1;
    for (size_t i = 0; i < got.size(); i++) {
        const ReceivedSample& r = got[i];
        const int claimed = r.bytes.empty() ? -1 : r.bytes[0];
        ASSERT_TRUE(claimed >= 0 && claimed < source_->PinCount()) << "sample " << i << " names no track";
        int track = -1;
        long sequence = -1;
        ASSERT_TRUE(ReadTrackPattern(r.bytes, source_->Pin(claimed)->SampleBytes(), &track, &sequence))
            << "sample " << i << " of track " << claimed << " is not whole: " << r.bytes.size() << " bytes";
        EXPECT_GT(sequence, last[static_cast<size_t>(track)]) << "sample " << i << " of track " << track;
        last[static_cast<size_t>(track)] = sequence;
        if (track != previous) {
            EXPECT_TRUE(r.hasMediaType) << "sample " << i << ": track " << track << " follows " << previous;
            if (r.hasMediaType) {
                EXPECT_TRUE(MediaTypesEqual(Tracks()[static_cast<size_t>(track)], r.mediaType));
            }
        }
        previous = track;
    }
    ExpectNoForeignWrites();
}

std::string OrderParamName(const ::testing::TestParamInfo<OutputOrder>& info)
{
    static const char* const names[] = {"RenderFileOrder", "OutputLast", "OutputFirst"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Orders, OwnAllocators,
                         ::testing::Values(OutputOrder::BeforeInputs, OutputOrder::AfterFirstInput,
                                           OutputOrder::AfterAllInputs),
                         OrderParamName);

// A six-channel track whose upstream aligns its buffers to the 12-byte
// block of 16-bit 5.1, connected after the output (RenderFile's order): the
// start refits the output's buffers to it, so that the graph pauses and the
// track's samples arrive whole, in buffers aligned as the track's are.
TEST_F(SwitcherTest, ATwelveByteAlignedTrackConnectedAfterTheOutputStreams)
{
    CaseWatchdog watchdog("twelve-byte alignment", kCaseDeadlineMs);
    const std::vector<CMediaType> tracks = {PcmType(44100, 2, 16), PcmType(48000, 6, 16)};
    ComRef<TestSource> source = TestSource::Create(tracks, InsistsOnItsAllocators());
    ASSERT_TRUE(source);
    ASSERT_HR(S_OK, AddFilter(source.Get(), L"Own allocators"));
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    TestSink* sink = AddSink();
    ASSERT_TRUE(sink);
    ASSERT_HR(S_OK, ConnectToFreeInput(source->PinRef(0).Get()));
    ASSERT_HR(S_OK, ConnectOutput(sink));
    ASSERT_HR(S_OK, ConnectToFreeInput(source->PinRef(1).Get()));

    watchdog.Step("Pause");
    ASSERT_HR(S_OK, Graph().Pause());
    ComRef<IAMStreamSelect> select = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
    ASSERT_TRUE(select);
    DWORD count = 0;
    ASSERT_HR(S_OK, select->Count(&count));
    watchdog.Step("Enable the six-channel track");
    ASSERT_HR(S_OK, select->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
    watchdog.Step("sending");
    TestSourcePin* six = source->Pin(1);
    for (int n = 0; n < 4; n++) {
        const long sequence = six->Sent();
        ASSERT_HR(S_OK, six->SendNext()) << "sample " << n;
        std::vector<ReceivedSample> got = sink->Samples();
        ASSERT_FALSE(got.empty());
        EXPECT_TRUE(got.back().bytes == TrackPattern(1, sequence, six->SampleBytes())) << "sample " << n;
        EXPECT_EQ(0u, reinterpret_cast<UINT_PTR>(got.back().data) % 12) << "sample " << n;
    }
    ASSERT_HR(S_OK, Graph().Stop());
}

// The tests' own sample object has no IMediaSample2, so it lends the copy
// into the output's buffer no type pointer: the type must still arrive.
TEST_F(SwitcherTest, TypeOnASampleWithoutIMediaSample2ReachesTheSink)
{
    TestSource* source = AddSource({PcmType(44100, 2, 16)});
    ASSERT_TRUE(source);
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));
    TestSink* sink = AddSink();
    ASSERT_HR(S_OK, ConnectOutput(sink));
    ASSERT_HR(S_OK, Graph().Run());

    TestSample* probe = TestSample::Create(Sample({1}));
    ASSERT_TRUE(probe);
    IMediaSample2* second = nullptr;
    EXPECT_HR(E_NOINTERFACE, probe->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&second)));
    probe->Release();

    const CMediaType announced = PcmType(48000, 1, 16);
    EXPECT_HR(S_OK, source->Push(0, Sample({1, 2, 3, 4}, 0, 10)));
    EXPECT_HR(S_OK, source->Push(0, Sample({5, 6, 7, 8}, 10, 20, &announced)));
    EXPECT_HR(S_OK, source->Push(0, Sample({9, 10, 11, 12}, 20, 30)));
    std::vector<ReceivedSample> got = sink->Samples();
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(std::vector<BYTE>({5, 6, 7, 8}), got[1].bytes);
    ASSERT_TRUE(got[1].hasMediaType) << "the attached type was lost on the way";
    EXPECT_TRUE(MediaTypesEqual(announced, got[1].mediaType));
    EXPECT_FALSE(got[2].hasMediaType);
}

}  // namespace
}  // namespace qxtest
