// Stream selection as a player sees it: the entries IAMStreamSelect reports for
// the tracks, the mute entry and a subtitle filter's streams, and what Enable
// does to the graph, seen on Wine's filter graph and, for the order of the
// calls and the graphs Wine cannot play, on a scripted graph.
#include "include/ISwitcherControl.h"
#include "tests/kit/CapturingRenderer.h"
#include "tests/kit/SavePromptWatch.h"
#include "tests/kit/ScriptedGraph.h"
#include "tests/kit/SubtitleStandIn.h"
#include "tests/kit/SwitcherFixture.h"

#include <string>
#include <vector>

namespace qxtest {
namespace {

// Drives the switcher through IAMStreamSelect and compares what Info, Count and Enable answer with
// what then reaches the sink. The StreamSelection fixture puts the switcher into Wine's graph; a
// test connects source pins, usually calls Count through Reported, may stream once, and then
// enables an entry. The order matters: before the first Count only entry 0 is known, and Enable on
// a track is refused until the graph has streamed. Samples pushed into the source show which input
// passes, while a scripted graph standing in for Wine's records the calls Enable makes.
const DWORD kAudioGroup = 0x73647561;  // MEDIATYPE_Audio's first 32 bits
const DWORD kEnabledExclusive = AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE;
// Placed in the outputs before a call, so that a value Info left alone can be told from one it
// wrote. Zero would not do, because 0 is a real answer for both flags and group.
const DWORD kUntouched = 0xDEADBEEF;

// Everything Info hands out for one entry, with the task memory freed again.
struct Entry {
    HRESULT hr = E_FAIL;
    DWORD flags = kUntouched;
    LCID lcid = kUntouched;
    DWORD group = kUntouched;
    bool hasName = false;
    std::wstring name;
    bool hasType = false;
    CMediaType type;
    bool objectsNull = false;
};

// Asks for every output at once and copies the results before freeing them. The CMediaType
// assignment duplicates the format block, so the entry stays valid after DeleteMediaType has
// released the original. A refused call leaves the defaults of Entry in place, which the tests
// compare against.
Entry ReadEntry(IAMStreamSelect* select, LONG index)
{
    Entry e;
    AM_MEDIA_TYPE* type = nullptr;
    WCHAR* name = nullptr;
    // A non-null pointer that is never dereferenced. It makes objectsNull true only if Info itself
    // wrote null to both object outputs; starting from nullptr would prove nothing.
    IUnknown* sentinel = reinterpret_cast<IUnknown*>(1);
    IUnknown* object = sentinel;
    IUnknown* unk = sentinel;
    e.hr = select->Info(index, &type, &e.flags, &e.lcid, &e.group, &name, &object, &unk);
    if (type) {
        e.hasType = true;
        e.type = *type;
        DeleteMediaType(type);
    }
    if (name) {
        e.hasName = true;
        e.name = name;
        CoTaskMemFree(name);
    }
    e.objectsNull = object == nullptr && unk == nullptr;
    return e;
}

// More than a getter for the tests: the switcher knows its entries past the first only once Count
// has been called, so tests call this before they use Enable on a later index. If Count writes
// nothing, kUntouched comes back and the caller's comparison fails too.
DWORD Reported(IAMStreamSelect* select)
{
    DWORD count = kUntouched;
    EXPECT_HR(S_OK, select->Count(&count));
    return count;
}

// Two PCM tracks of different layouts from one test source, the switcher and a
// recording sink on its output.
class StreamSelection : public SwitcherTest {
protected:
    void SetUp() override
    {
        SwitcherTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be checked here before switcher_ is used.
        if (HasFatalFailure())
            return;
        select_ = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
        control_ = switcher_.As<ISwitcherControl>(kIidSwitcherControl);
        ASSERT_TRUE(select_);
        ASSERT_TRUE(control_);
        ASSERT_HR(S_OK, AddSwitcherToGraph());
    }
    void TearDown() override
    {
        // The interfaces are let go before the base class takes the graph and switcher down; as
        // members they would otherwise hold their references until the fixture is destroyed.
        select_.Reset();
        control_.Reset();
        SwitcherTest::TearDown();
    }

    // The order of the connections sets the numbering the tests rely on: source pin 0 becomes
    // entry 0 with stereo44_, pin 1 becomes entry 1 with mono48_, and the free input left behind
    // them answers at index 2.
    void BuildTwoTracks()
    {
        source_ = AddSource({stereo44_, mono48_});
        sink_ = AddSink();
        ASSERT_TRUE(source_ && sink_);
        ASSERT_HR(S_OK, ConnectToFreeInput(source_, 0));
        ASSERT_HR(S_OK, ConnectToFreeInput(source_, 1));
        ASSERT_HR(S_OK, ConnectOutput(sink_));
    }
    // Pauses and stops the graph once, so that the switcher has streamed.
    void StreamOnce()
    {
        // Pausing is enough to count as streaming. Afterwards Enable accepts a track instead of
        // answering E_INVALIDARG, and the free input calls itself "Mute" instead of using a track
        // name.
        ASSERT_HR(S_OK, Graph().Pause());
        ASSERT_HR(S_OK, Graph().Stop());
    }
    // The result uses the same numbering as the entries. With two tracks, 0 and 1 are the tracks
    // and 2 means that the mute entry is active.
    LONG ActiveEntry()
    {
        return control_->GetActiveTrack();
    }
    // Puts a scripted graph in the place of Wine's; RestoreGraph puts it back.
    void JoinScripted(ScriptedGraph* scripted)
    {
        // Calls the filter directly, so Wine's graph is not told and still lists the switcher. The
        // switcher then addresses its graph calls to the scripted one until RestoreGraph runs.
        ASSERT_HR(S_OK, switcher_->JoinFilterGraph(scripted, L"Switcher"));
    }
    void RestoreGraph()
    {
        EXPECT_HR(S_OK, switcher_->JoinFilterGraph(Graph().Builder(), L"Switcher"));
    }

    // A switcher whose track data a test changed asks when it leaves the graph.
    SavePromptWatch prompts_;
    // The two types differ in sample rate and channel count, so comparing a sample's or an entry's
    // type with them tells which track it came from.
    CMediaType stereo44_ = PcmType(44100, 2, 16);
    CMediaType mono48_ = PcmType(48000, 1, 16);
    TestSource* source_ = nullptr;
    RecordingSink* sink_ = nullptr;
    ComRef<IAMStreamSelect> select_;
    ComRef<ISwitcherControl> control_;
};

// Count stays at 2 although index 2 also answers: the entry behind the tracks can be read and
// enabled but is not counted.
TEST_F(StreamSelection, TwoTracksAreTwoAudioEntriesWithTheMuteEntryBehindThem)
{
    BuildTwoTracks();
    // Before the first Count only the first entry is known.
    EXPECT_HR(S_FALSE, ReadEntry(select_.Get(), 1).hr);
    EXPECT_EQ(2u, Reported(select_.Get()));

    // The free input before streaming: its own name, no group.
    Entry free = ReadEntry(select_.Get(), 2);
    EXPECT_HR(S_OK, free.hr);
    EXPECT_EQ(TrackName(3), free.name);
    EXPECT_EQ(0u, free.group);

    StreamOnce();
    // A null name stands for the default TrackName(index + 1), so row 0 expects TrackName(1) and
    // row 1 expects TrackName(2).
    struct Expected {
        LONG index;
        DWORD flags;
        DWORD group;
        const wchar_t* name;
        const CMediaType* type;
    };
    const Expected table[] = {
        {0, kEnabledExclusive, kAudioGroup, nullptr, &stereo44_},
        {1, 0, kAudioGroup, nullptr, &mono48_},
        // The free input, now the mute input: it describes itself with the first input's type.
        {2, 0, 0, L"Mute", &stereo44_},
    };
    for (const Expected& x : table) {
        SCOPED_TRACE(x.index);
        Entry e = ReadEntry(select_.Get(), x.index);
        ASSERT_HR(S_OK, e.hr);
        EXPECT_EQ(x.flags, e.flags);
        EXPECT_EQ(x.group, e.group);
        EXPECT_EQ(x.name ? std::wstring(x.name) : TrackName(x.index + 1), e.name);
        ASSERT_TRUE(e.hasType);
        EXPECT_TRUE(MediaTypesEqual(*x.type, e.type));
        EXPECT_TRUE(e.objectsNull);
    }

    // Past the mute entry, and below 0: refused, nothing written.
    for (LONG index : {3L, -1L}) {
        // Two tracks and the mute entry occupy 0 to 2, which makes 3 the first index past the end.
        // The sentinels still being in place shows that the refusal wrote nothing.
        Entry e = ReadEntry(select_.Get(), index);
        EXPECT_HR(S_FALSE, e.hr);
        EXPECT_EQ(kUntouched, e.flags);
        EXPECT_EQ(kUntouched, e.group);
        EXPECT_FALSE(e.hasName);
        EXPECT_FALSE(e.hasType);
    }
}

// Indexes from the track count up are passed on with that count subtracted. With two tracks, entry
// 2 is subtitle stream 0, entry 4 is stream 2, and the total is 2 + 3 = 5. The subtitle streams
// take the place that the mute entry has in a graph without them.
TEST_F(StreamSelection, SubtitleStreamsFollowTheTracksAndCallsGoToTheSubtitleFilter)
{
    BuildTwoTracks();
    ComRef<SubtitleStandIn> subtitles = SubtitleStandIn::Create(3);
    ASSERT_TRUE(subtitles);
    ASSERT_HR(S_OK, Graph().Add(subtitles.Get(), kSubtitleFilterName));

    EXPECT_EQ(5u, Reported(select_.Get()));
    // Drops whatever was recorded so far, so that the list checked below holds just the calls made
    // by the reads and switches that follow.
    subtitles->ClearCalls();

    Entry first = ReadEntry(select_.Get(), 2);
    EXPECT_HR(S_OK, first.hr);
    EXPECT_EQ(L"Subtitle 1", first.name);
    EXPECT_EQ(SubtitleStandIn::kSubtitleGroup, first.group);
    EXPECT_EQ(0x400u, first.lcid);
    Entry last = ReadEntry(select_.Get(), 4);
    EXPECT_EQ(L"Subtitle 3", last.name);
    // One past the count is passed on too, and the subtitle filter refuses it.
    EXPECT_HR(S_FALSE, ReadEntry(select_.Get(), 5).hr);
    EXPECT_HR(S_FALSE, ReadEntry(select_.Get(), 6).hr);

    // Subtitle streams switch even before the graph has streamed.
    EXPECT_HR(S_OK, select_->Enable(3, AMSTREAMSELECTENABLE_ENABLE));
    // Entry 5 becomes subtitle stream 3, one past the last of the three. The call still reaches
    // the subtitle filter, and its refusal leaves stream 1 enabled.
    EXPECT_HR(E_INVALIDARG, select_->Enable(5, AMSTREAMSELECTENABLE_ENABLE));
    EXPECT_EQ(1, subtitles->EnabledStream());

    std::vector<SubtitleCall> calls = subtitles->Calls();
    // Three Info and two Enable calls. Info was asked for indexes 2, 4, 5 and 6, but only the
    // first three arrive, as 0, 2 and 3: index 6 is refused by the switcher without asking the
    // subtitle filter.
    ASSERT_EQ(5u, calls.size());
    const LONG infoIndexes[] = {0, 2, 3};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(SubtitleCall::Info, calls[i].kind);
        EXPECT_EQ(infoIndexes[i], calls[i].index);
    }
    EXPECT_EQ(SubtitleCall::Enable, calls[3].kind);
    EXPECT_EQ(1, calls[3].index);
    EXPECT_EQ(static_cast<DWORD>(AMSTREAMSELECTENABLE_ENABLE), calls[3].flags);
    EXPECT_EQ(3, calls[4].index);

    // The tracks are untouched by all that.
    EXPECT_EQ(kEnabledExclusive, ReadEntry(select_.Get(), 0).flags);
    EXPECT_EQ(0, ActiveEntry());
    // The graph holds a reference to the filter, so it has to be removed first. A count of 0 after
    // the test's own release then shows that the switcher kept none.
    ASSERT_HR(S_OK, Graph().Builder()->RemoveFilter(subtitles.Get()));
    EXPECT_EQ(0u, subtitles.ReleaseAndCount());
}

TEST_F(StreamSelection, FilterNamedLikeTheSubtitleFilterWithoutStreamSelectionAddsNothing)
{
    BuildTwoTracks();
    // Streaming first rules out the refusal given to a graph that has not streamed, so the
    // E_INVALIDARG below comes from the index. Without the named filter, index 2 would be the mute
    // entry by now.
    StreamOnce();
    ComRef<SubtitleStandIn> impostor = SubtitleStandIn::Create(3, false);
    ASSERT_TRUE(impostor);
    ASSERT_HR(S_OK, Graph().Add(impostor.Get(), kSubtitleFilterName));

    EXPECT_EQ(2u, Reported(select_.Get()));
    EXPECT_HR(S_OK, ReadEntry(select_.Get(), 1).hr);
    // The index past the tracks belongs to the named filter, which has no entries.
    Entry past = ReadEntry(select_.Get(), 2);
    EXPECT_HR(S_FALSE, past.hr);
    EXPECT_FALSE(past.hasName);
    EXPECT_HR(E_INVALIDARG, select_->Enable(2, AMSTREAMSELECTENABLE_ENABLE));
    EXPECT_EQ(0, ActiveEntry());

    ASSERT_HR(S_OK, Graph().Builder()->RemoveFilter(impostor.Get()));
    EXPECT_EQ(0u, impostor.ReleaseAndCount());
}

TEST_F(StreamSelection, WithoutConnectedInputsTheFirstInputIsTheOnlyEntry)
{
    // The first input is counted even before the pins exist, but not described.
    EXPECT_EQ(1u, Reported(select_.Get()));
    EXPECT_HR(S_FALSE, ReadEntry(select_.Get(), 0).hr);

    // Asking for the pins is what brings them into being: one input and one output. The same Info
    // call that was refused above now describes the input, with no group and an empty type because
    // nothing is connected to it.
    ASSERT_EQ(2, SwitcherPinCount());
    EXPECT_EQ(1u, Reported(select_.Get()));
    Entry e = ReadEntry(select_.Get(), 0);
    ASSERT_HR(S_OK, e.hr);
    EXPECT_EQ(0u, e.group);
    EXPECT_EQ(TrackName(1), e.name);
    EXPECT_EQ(kEnabledExclusive, e.flags);
    ASSERT_TRUE(e.hasType);
    EXPECT_EQ(GUID_NULL, e.type.majortype);
    // No extra input exists behind index 1.
    EXPECT_HR(S_FALSE, ReadEntry(select_.Get(), 1).hr);
}

TEST_F(StreamSelection, NullOutputsAreSkippedAndANullCountIsRefused)
{
    BuildTwoTracks();
    EXPECT_HR(E_POINTER, select_->Count(nullptr));
    EXPECT_EQ(2u, Reported(select_.Get()));
    // A caller may ask for nothing at all; a valid index still answers S_OK, and none of the null
    // pointers is written through.
    EXPECT_HR(S_OK, select_->Info(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(StreamSelection, ATrackWithoutLanguageGetsTheOneItsNameSpellsAndKeepsIt)
{
    BuildTwoTracks();
    ASSERT_HR(S_OK, control_->SetTrackName(1, "French"));
    // Clearing the language leaves the name as the one source for it. "French" gives 0x000C, the
    // primary language id without a sublanguage, and GetTrackLCID below returns it as well, so it
    // was stored in the track and not just reported.
    ASSERT_HR(S_OK, control_->SetTrackLCID(1, 0));
    EXPECT_EQ(2u, Reported(select_.Get()));

    Entry e = ReadEntry(select_.Get(), 1);
    EXPECT_EQ(0x000Cu, e.lcid);
    EXPECT_EQ(L"French", e.name);
    LCID stored = 0;
    ASSERT_HR(S_OK, control_->GetTrackLCID(1, &stored));
    EXPECT_EQ(0x000Cu, stored);
}

TEST_F(StreamSelection, EnableRefusesWhatItCannotDoAndChangesNothing)
{
    BuildTwoTracks();
    ASSERT_EQ(2u, Reported(select_.Get()));
    EXPECT_HR(E_INVALIDARG, select_->Enable(1, AMSTREAMSELECTENABLE_ENABLE)) << "before the graph has streamed";

    StreamOnce();
    struct Refusal {
        const char* what;
        LONG index;
        DWORD flags;
        HRESULT expected;
    };
    // The first two rows pair accepted flags with a bad index, the last three a valid track with
    // other flags, so each error has one cause. The flags must be exactly
    // AMSTREAMSELECTENABLE_ENABLE: adding ENABLEALL to it is refused as well.
    const Refusal table[] = {
        {"below 0", -1, AMSTREAMSELECTENABLE_ENABLE, E_INVALIDARG},
        {"past the mute entry", 3, AMSTREAMSELECTENABLE_ENABLE, E_INVALIDARG},
        {"no flags", 1, 0, E_NOTIMPL},
        {"enable all", 1, AMSTREAMSELECTENABLE_ENABLEALL, E_NOTIMPL},
        {"enable and enable all", 1, AMSTREAMSELECTENABLE_ENABLE | AMSTREAMSELECTENABLE_ENABLEALL, E_NOTIMPL},
    };
    for (const Refusal& r : table) {
        SCOPED_TRACE(r.what);
        EXPECT_HR(r.expected, select_->Enable(r.index, r.flags));
        EXPECT_EQ(0, ActiveEntry());
    }
}

TEST_F(StreamSelection, EnableOnARunningGraphPassesTheNewTrackWithItsType)
{
    BuildTwoTracks();
    ASSERT_EQ(2u, Reported(select_.Get()));
    ASSERT_HR(S_OK, Graph().Run());
    const std::vector<BYTE> bytes(400, 0x11);

    EXPECT_HR(S_OK, source_->Push(0, bytes.data(), 400, 0, 10000));
    ASSERT_HR(S_OK, select_->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
    EXPECT_EQ(1, ActiveEntry());
    OAFilterState state = State_Stopped;
    ComRef<IMediaControl> control = ComRef<IGraphBuilder>::Share(Graph().Builder()).As<IMediaControl>(IID_IMediaControl);
    // Waits up to a second for a state change still under way. Enable stops the graph to switch,
    // so the running state seen here is one it has restored.
    ASSERT_HR(S_OK, control->GetState(1000, &state));
    EXPECT_EQ(State_Running, state);

    // E_NOINTERFACE is how an input that is not passing answers a sample. The old track gets it
    // from the moment of the switch, while the new track's samples are accepted.
    EXPECT_HR(E_NOINTERFACE, source_->Push(0, bytes.data(), 400, 10000, 20000));
    EXPECT_HR(S_OK, source_->Push(1, bytes.data(), 400, 10000, 20000));
    EXPECT_HR(S_OK, source_->Push(1, bytes.data(), 400, 20000, 30000));

    std::vector<ReceivedSample> samples = sink_->Samples();
    ASSERT_GE(samples.size(), 3u);
    // The last two samples are the two just pushed on the second track, so size() - 2 is the first
    // of them. It has to carry the new type, since the format changed from stereo to mono; the one
    // after it carries none.
    const ReceivedSample& firstOfNewTrack = samples[samples.size() - 2];
    ASSERT_TRUE(firstOfNewTrack.hasMediaType);
    EXPECT_TRUE(MediaTypesEqual(mono48_, firstOfNewTrack.mediaType));
    EXPECT_FALSE(samples.back().hasMediaType);
}

TEST_F(StreamSelection, EnablingTheMuteEntrySilencesTheOutputUntilATrackIsEnabled)
{
    BuildTwoTracks();
    ASSERT_EQ(2u, Reported(select_.Get()));
    ASSERT_HR(S_OK, Graph().Run());
    const std::vector<BYTE> bytes(400, 0x22);

    ASSERT_HR(S_OK, select_->Enable(2, AMSTREAMSELECTENABLE_ENABLE));
    // No track is enabled: the walk over the entries ends at the count.
    EXPECT_EQ(2, ActiveEntry());
    EXPECT_EQ(0u, ReadEntry(select_.Get(), 0).flags);
    EXPECT_EQ(kEnabledExclusive, ReadEntry(select_.Get(), 2).flags);
    // The first input's next sample primes the renderer: one byte at time 0.
    EXPECT_HR(E_NOINTERFACE, source_->Push(1, bytes.data(), 400, 0, 10000));
    EXPECT_HR(S_OK, source_->Push(0, bytes.data(), 400, 0, 10000));
    // With the renderer primed, both tracks are refused, the first included, so the single
    // one-byte sample stays the whole output while muted.
    for (int pin : {0, 1, 0})
        EXPECT_HR(E_NOINTERFACE, source_->Push(pin, bytes.data(), 400, 10000, 20000));
    std::vector<ReceivedSample> samples = sink_->Samples();
    ASSERT_EQ(1u, samples.size());
    EXPECT_EQ(1u, samples[0].bytes.size());
    EXPECT_EQ(0, samples[0].start);
    EXPECT_EQ(1, samples[0].stop);

    ASSERT_HR(S_OK, select_->Enable(0, AMSTREAMSELECTENABLE_ENABLE));
    EXPECT_HR(S_OK, source_->Push(0, bytes.data(), 400, 20000, 30000));
    EXPECT_HR(S_OK, source_->Push(0, bytes.data(), 400, 30000, 40000));
    samples = sink_->Samples();
    // One priming sample and the two whole ones pushed after track 0 was enabled again. The first
    // of those two announces the type; the second does not repeat it.
    ASSERT_EQ(3u, samples.size());
    EXPECT_EQ(400u, samples[1].bytes.size());
    ASSERT_TRUE(samples[1].hasMediaType);
    EXPECT_TRUE(MediaTypesEqual(stereo44_, samples[1].mediaType));
    EXPECT_FALSE(samples[2].hasMediaType);
}

// The free input that was the mute input while the graph streamed becomes a
// track like any other once a stream connects to it; the new free input
// behind it is the mute input from then on.
TEST_F(StreamSelection, AnInputConnectedAfterStreamingIsATrackAndTheNewFreeInputMutes)
{
    const CMediaType stereo22 = PcmType(22050, 2, 16);
    source_ = AddSource({stereo44_, mono48_, stereo22});
    sink_ = AddSink();
    ASSERT_TRUE(source_ && sink_);
    ASSERT_HR(S_OK, ConnectToFreeInput(source_, 0));
    ASSERT_HR(S_OK, ConnectToFreeInput(source_, 1));
    ASSERT_HR(S_OK, ConnectOutput(sink_));
    // Run and stop come before the third connection on purpose: they turn the free input into the
    // mute input, which is the state this test starts from.
    ASSERT_HR(S_OK, Graph().Run());
    ASSERT_HR(S_OK, Graph().Stop());
    ASSERT_HR(S_OK, ConnectToFreeInput(source_, 2));

    // The new track takes index 2, so the mute entry moves from 2 to 3.
    ASSERT_EQ(3u, Reported(select_.Get()));
    Entry third = ReadEntry(select_.Get(), 2);
    ASSERT_HR(S_OK, third.hr);
    EXPECT_EQ(TrackName(3), third.name);
    EXPECT_EQ(kAudioGroup, third.group);
    EXPECT_TRUE(MediaTypesEqual(stereo22, third.type));
    Entry mute = ReadEntry(select_.Get(), 3);
    ASSERT_HR(S_OK, mute.hr);
    EXPECT_EQ(L"Mute", mute.name);
    EXPECT_EQ(0u, mute.group);

    // The third track plays whole, with no priming sample of the first.
    ASSERT_HR(S_OK, select_->Enable(2, AMSTREAMSELECTENABLE_ENABLE));
    ASSERT_HR(S_OK, Graph().Run());
    const std::vector<BYTE> bytes(400, 0x33);
    EXPECT_HR(E_NOINTERFACE, source_->Push(0, bytes.data(), 400, 0, 10000));
    EXPECT_HR(S_OK, source_->Push(2, bytes.data(), 400, 0, 10000));
    std::vector<ReceivedSample> samples = sink_->Samples();
    ASSERT_EQ(1u, samples.size());
    EXPECT_EQ(bytes, samples[0].bytes);
    ASSERT_TRUE(samples[0].hasMediaType);
    EXPECT_TRUE(MediaTypesEqual(stereo22, samples[0].mediaType));

    // The entry behind it silences the output, after the first track's priming sample.
    ASSERT_EQ(3u, Reported(select_.Get()));
    ASSERT_HR(S_OK, select_->Enable(3, AMSTREAMSELECTENABLE_ENABLE));
    EXPECT_EQ(3, ActiveEntry());
    EXPECT_HR(E_NOINTERFACE, source_->Push(2, bytes.data(), 400, 10000, 20000));
    // The priming sample comes from the first input even though the third track was the active
    // one. Having delivered its one byte, that input is refused like the others on the next push.
    EXPECT_HR(S_OK, source_->Push(0, bytes.data(), 400, 10000, 20000));
    EXPECT_HR(E_NOINTERFACE, source_->Push(0, bytes.data(), 400, 20000, 30000));
    samples = sink_->Samples();
    ASSERT_EQ(2u, samples.size());
    EXPECT_EQ(1u, samples[1].bytes.size());
}

TEST_F(StreamSelection, EnableOnAPausedGraphEndsPaused)
{
    BuildTwoTracks();
    ASSERT_EQ(2u, Reported(select_.Get()));
    ASSERT_HR(S_OK, Graph().Pause());
    ASSERT_HR(S_OK, select_->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
    ComRef<IMediaControl> control = ComRef<IGraphBuilder>::Share(Graph().Builder()).As<IMediaControl>(IID_IMediaControl);
    OAFilterState state = State_Stopped;
    ASSERT_HR(S_OK, control->GetState(1000, &state));
    EXPECT_EQ(State_Paused, state);
    EXPECT_EQ(1, ActiveEntry());
}

// A seek flushes the renderer, which then waits for a sample before its pause
// is complete. While muted the first track's next sample primes it again, so
// that a paused graph gets to its state after a seek as it did before.
TEST_F(StreamSelection, ASeekWhileMutedAndPausedEndsPaused)
{
    TestSourceOptions options;
    // Makes the source flush downstream when it is sought. Without the flush the renderer would
    // keep its old sample, and the paused state after the seek would prove nothing.
    options.flushesOnSeek = true;
    source_ = AddSource({stereo44_, mono48_}, options);
    ComRef<CapturingRenderer> renderer = CapturingRenderer::Create(AcceptsPcm());
    ASSERT_TRUE(source_ && renderer);
    ASSERT_HR(S_OK, Graph().Add(renderer.Get(), L"Renderer"));
    ASSERT_HR(S_OK, ConnectToFreeInput(source_, 0));
    ASSERT_HR(S_OK, ConnectToFreeInput(source_, 1));
    ASSERT_HR(S_OK, Graph().Connect(Output().Get(), renderer->InputRef().Get()));
    RecordingSinkPin* sink = renderer->Input();
    ASSERT_EQ(2u, Reported(select_.Get()));
    ComRef<IGraphBuilder> graph = ComRef<IGraphBuilder>::Share(Graph().Builder());
    ComRef<IMediaControl> control = graph.As<IMediaControl>(IID_IMediaControl);
    ComRef<IMediaSeeking> seeking = graph.As<IMediaSeeking>(IID_IMediaSeeking);
    ASSERT_TRUE(control && seeking);
    const std::vector<BYTE> bytes(400, 0x44);
    OAFilterState state = State_Stopped;

    // S_FALSE means that the pause is still under way. This renderer completes it only when a
    // sample arrives, which is why it is used here.
    ASSERT_HR(S_FALSE, control->Pause());
    EXPECT_HR(VFW_S_STATE_INTERMEDIATE, control->GetState(0, &state)) << "the renderer waits for a sample";
    EXPECT_HR(S_OK, source_->Push(0, bytes.data(), 400, 0, 10000));
    ASSERT_HR(S_OK, control->GetState(1000, &state));

    ASSERT_HR(S_OK, select_->Enable(2, AMSTREAMSELECTENABLE_ENABLE));
    // The switch paused the graph anew, so the renderer waits again. The first track's sample is
    // accepted although the mute entry is active, and its one byte completes the pause.
    EXPECT_HR(S_OK, source_->Push(0, bytes.data(), 400, 0, 10000));
    ASSERT_HR(S_OK, control->GetState(1000, &state)) << "muted, the pause never completed";

    const int flushes = sink->BeginFlushCount();
    // Reference time counts in units of 100 ns, so this is 2 seconds.
    LONGLONG position = 20000000;
    ASSERT_HR(S_OK, seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                          AM_SEEKING_NoPositioning));
    ASSERT_GT(sink->BeginFlushCount(), flushes) << "the seek did not flush the renderer";
    EXPECT_HR(VFW_S_STATE_INTERMEDIATE, control->GetState(0, &state));
    // The second track cannot prime the renderer; after the flush the pause stays incomplete until
    // the first track sends.
    EXPECT_HR(E_NOINTERFACE, source_->Push(1, bytes.data(), 400, 0, 10000));
    EXPECT_HR(S_OK, source_->Push(0, bytes.data(), 400, 0, 10000));
    EXPECT_HR(S_OK, control->GetState(1000, &state)) << "after the seek the renderer got no sample";
    EXPECT_EQ(State_Paused, state);
    EXPECT_HR(E_NOINTERFACE, source_->Push(0, bytes.data(), 400, 10000, 20000));

    std::vector<ReceivedSample> samples = sink->Samples();
    // The whole sample from before muting, then one priming sample after the switch and one after
    // the seek. The loop starts at 1 to skip the whole one.
    ASSERT_EQ(3u, samples.size());
    for (size_t i = 1; i < samples.size(); i++) {
        EXPECT_EQ(1u, samples[i].bytes.size());
        EXPECT_EQ(0, samples[i].start);
        EXPECT_EQ(1, samples[i].stop);
    }
}

// What Enable asks of the graph, call by call.
struct GraphScript {
    // Becomes the suffix of the test's name, so it has to be unique among the rows and made of
    // letters, digits or underscores.
    const char* name;
    const char* what;
    ScriptedGraphOptions options;
    LONG index;
    HRESULT expected;
    LONG activeAfter;
    // Compared as a whole list, so an extra, missing or reordered call fails. "SetPositions
    // 15000000/abs -/none" is an absolute seek to 1.5 seconds that leaves the stop position alone.
    std::vector<std::string> calls;
    OAFilterState stateAfter;
};

// The defaults describe a graph that can seek, can be controlled and stands at 1.5 seconds, so a
// row names just what it takes away or changes.
ScriptedGraphOptions Script(OAFilterState state, LONGLONG position = 15000000, HRESULT positionResult = S_OK,
                            bool seeking = true, bool control = true)
{
    ScriptedGraphOptions o;
    o.state = state;
    o.position = position;
    o.positionResult = positionResult;
    o.offersSeeking = seeking;
    o.offersControl = control;
    return o;
}

// The position is read before Stop and set again before Run or Pause, so playback resumes where it
// was. If reading it fails, the seek goes to 0, although the script holds 15000000. A graph
// without seeking is refused before any call reaches it and track 0 stays active; one without
// control gets no GetState, Stop or Run.
const GraphScript kScripts[] = {
    {"Running", "running: stopped, sought back and run again",
     Script(State_Running), 1, S_OK, 1,
     {"GetCurrentPosition", "GetState 10", "Stop", "SetPositions 15000000/abs -/none", "Run"}, State_Running},
    {"Paused", "paused: paused again",
     Script(State_Paused), 1, S_OK, 1,
     {"GetCurrentPosition", "GetState 10", "Stop", "SetPositions 15000000/abs -/none", "Pause"}, State_Paused},
    {"Stopped", "stopped: only sought",
     Script(State_Stopped), 1, S_OK, 1,
     {"GetCurrentPosition", "GetState 10", "SetPositions 15000000/abs -/none"}, State_Stopped},
    {"AlreadyActive", "the active entry: nothing touched",
     Script(State_Running), 0, S_OK, 0, {}, State_Running},
    {"PositionUnreadable", "position unreadable: every stream restarts from the beginning",
     Script(State_Running, 15000000, E_NOTIMPL), 1, S_OK, 1,
     {"GetCurrentPosition", "GetState 10", "Stop", "SetPositions 0/abs -/none", "Run"}, State_Running},
    {"NoSeeking", "no seeking: refused with the query's error",
     Script(State_Running, 0, S_OK, false), 1, E_NOINTERFACE, 0, {}, State_Running},
    {"NoControl", "no control: switched without stopping",
     Script(State_Running, 15000000, S_OK, true, false), 1, S_OK, 1,
     {"GetCurrentPosition", "SetPositions 15000000/abs -/none"}, State_Running},
};

class EnableOnScriptedGraph : public StreamSelection, public ::testing::WithParamInterface<GraphScript> {};

TEST_P(EnableOnScriptedGraph, AsksTheGraphForExactlyThis)
{
    const GraphScript& s = GetParam();
    SCOPED_TRACE(s.what);
    BuildTwoTracks();
    // Streams in Wine's graph before the scripted one is joined: Enable then accepts the track,
    // and none of this shows up in the recorded calls.
    StreamOnce();
    ASSERT_EQ(2u, Reported(select_.Get()));
    ComRef<ScriptedGraph> scripted = ScriptedGraph::Create(s.options);
    ASSERT_TRUE(scripted);
    JoinScripted(scripted.Get());

    EXPECT_HR(s.expected, select_->Enable(s.index, AMSTREAMSELECTENABLE_ENABLE));
    std::vector<std::string> calls = scripted->Calls();
    EXPECT_EQ(s.calls, calls);
    EXPECT_EQ(s.stateAfter, scripted->State());
    EXPECT_EQ(s.activeAfter, ActiveEntry());

    // Joining Wine's graph again makes the switcher let go of the scripted one, so the count below
    // must reach 0 once the test's own reference is released.
    RestoreGraph();
    EXPECT_EQ(0u, scripted.ReleaseAndCount()) << "the switcher kept a reference to the graph";
}

INSTANTIATE_TEST_SUITE_P(Graphs, EnableOnScriptedGraph, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

// A switch seeks through the graph only; the graph's seek comes back up
// through the output, whose seeking follows the track that now plays (and
// positions the first input's upstream as well).
TEST_F(StreamSelection, AfterASwitchTheOutputsSeekingReachesTheNewTracksUpstream)
{
    BuildTwoTracks();
    StreamOnce();
    ASSERT_EQ(2u, Reported(select_.Get()));
    ComRef<ScriptedGraph> scripted = ScriptedGraph::Create(Script(State_Running, 15000000));
    ASSERT_TRUE(scripted);
    JoinScripted(scripted.Get());
    ComRef<IMediaSeeking> seeking = Output().As<IMediaSeeking>(IID_IMediaSeeking);
    ASSERT_TRUE(seeking);

    for (int track : {1, 0}) {
        SCOPED_TRACE(track);
        // Counts are compared as differences because both pins keep their calls over the two
        // rounds. With track 1 active, the seek adds one call to each pin; back on track 0 it adds
        // one to pin 0 and none to pin 1.
        const size_t before[] = {source_->Pin(0)->SeekCalls().size(), source_->Pin(1)->SeekCalls().size()};
        // The scripted graph records the seek without sending it on to the filters, so any new
        // call on a source pin at this point would have come from the switcher itself.
        ASSERT_HR(S_OK, select_->Enable(track, AMSTREAMSELECTENABLE_ENABLE));
        EXPECT_EQ(before[0], source_->Pin(0)->SeekCalls().size()) << "the switch sought an upstream pin itself";
        EXPECT_EQ(before[1], source_->Pin(1)->SeekCalls().size()) << "the switch sought an upstream pin itself";
        LONGLONG position = 15000000;
        ASSERT_HR(S_OK, seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                              AM_SEEKING_NoPositioning));
        std::vector<SeekCall> seeks = source_->Pin(track)->SeekCalls();
        ASSERT_EQ(before[track] + 1, seeks.size());
        EXPECT_EQ(15000000, seeks.back().current);
        EXPECT_EQ(before[0] + 1, source_->Pin(0)->SeekCalls().size()) << "the first input's upstream";
        EXPECT_EQ(before[1] + (track == 1 ? 1 : 0), source_->Pin(1)->SeekCalls().size());
    }

    RestoreGraph();
    EXPECT_EQ(0u, scripted.ReleaseAndCount());
}

TEST_F(StreamSelection, EnableAfterTheFilterLeftItsGraphIsRefused)
{
    BuildTwoTracks();
    StreamOnce();
    ASSERT_EQ(2u, Reported(select_.Get()));
    // Tells the switcher that it has no graph. It has streamed and track 1 exists, so the missing
    // graph is the one reason left for the refusal, and track 0 remains active.
    ASSERT_HR(S_OK, switcher_->JoinFilterGraph(nullptr, nullptr));
    EXPECT_HR(VFW_E_NOT_IN_GRAPH, select_->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
    EXPECT_EQ(0, ActiveEntry());
    RestoreGraph();
}

}  // namespace
}  // namespace qxtest
