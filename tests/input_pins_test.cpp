// The switcher's inputs: which connections they admit, and how the pin set
// grows as upstream streams connect, one free input always waiting.
#include "tests/kit/SwitcherFixture.h"

namespace qxtest {
namespace {

// The type is a function rather than a stored CMediaType, so the table holds plain pointers and
// each test builds its own value with its own format block. Lambdas without captures convert to
// such a pointer.
struct AdmissionCase {
    const char* label;
    CMediaType (*type)();
    bool admitted;
};

// GoogleTest finds this through the argument's namespace and prints the label in place of the
// struct's raw bytes.
void PrintTo(const AdmissionCase& c, std::ostream* os)
{
    *os << c.label;
}

// Any PCM layout is admitted, the format block unexamined; nothing else is.
const AdmissionCase kAdmission[] = {
    {"Pcm44100Stereo16", [] { return PcmType(44100, 2, 16); }, true},
    {"Pcm48000Mono16", [] { return PcmType(48000, 1, 16); }, true},
    {"Pcm8000Mono8", [] { return PcmType(8000, 1, 8); }, true},
    {"Pcm96000SixChannels24", [] { return PcmType(96000, 6, 24); }, true},
    {"PcmWithoutFormatBlock", [] { return BareType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM); }, true},
    {"CompressedAudio", [] { return NonPcmType(); }, false},
    {"FloatAudio", [] { return BareType(MEDIATYPE_Audio, MEDIASUBTYPE_IEEE_FLOAT); }, false},
    {"Video", [] { return VideoType(); }, false},
    {"PcmSubtypeUnderVideo", [] { return BareType(MEDIATYPE_Video, MEDIASUBTYPE_PCM); }, false},
    {"PcmSubtypeUnderStream", [] { return BareType(MEDIATYPE_Stream, MEDIASUBTYPE_PCM); }, false},
};

class InputAdmission : public SwitcherTest, public ::testing::WithParamInterface<AdmissionCase> {};

TEST_P(InputAdmission, QueryAcceptAgreesWithConnection)
{
    const AdmissionCase& c = GetParam();
    CMediaType type = c.type();
    // Held from before the connection, so the checks below look at the same pin that answered
    // QueryAccept.
    ComRef<IPin> first = SwitcherPin(0);
    ASSERT_TRUE(first);
    // S_FALSE is a success code, so the exact value is compared: a SUCCEEDED test would take the
    // refusal for acceptance.
    EXPECT_HR(c.admitted ? S_OK : S_FALSE, first->QueryAccept(&type));

    TestSource* source = AddSource({type});
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    // The same refusal reads differently here: QueryAccept says S_FALSE, the connection fails with
    // VFW_E_TYPE_NOT_ACCEPTED.
    EXPECT_HR(c.admitted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED, ConnectToFreeInput(source, 0, &type));
    EXPECT_EQ(c.admitted, IsConnected(first.Get()));
    // A fresh switcher has its first input and the output. An admitted connection uses up the free
    // input and so brings a third pin; a refused one leaves the two.
    EXPECT_EQ(c.admitted ? 3 : 2, SwitcherPinCount());
    if (c.admitted) {
        AM_MEDIA_TYPE mt;
        ASSERT_TRUE(ConnectionType(first.Get(), &mt));
        EXPECT_TRUE(MediaTypesEqual(type, mt));
        // The connection type comes with its own format block, which the caller has to free.
        FreeMediaType(mt);
    }
}

// The label becomes part of the test's name, so it must be unique in the table and made of letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(Switcher, InputAdmission, ::testing::ValuesIn(kAdmission),
                         [](const auto& info) { return std::string(info.param.label); });

using InputPins = SwitcherTest;

TEST_F(InputPins, InputsMayCarryDifferentFormats)
{
    // The three formats differ from one another, so an input that reported another track's type
    // would be noticed.
    const std::vector<CMediaType> types = {PcmType(44100, 2, 16), PcmType(48000, 1, 16), PcmType(22050, 2, 8)};
    TestSource* source = AddSource(types);
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    for (int i = 0; i < 3; i++)
        ASSERT_HR(S_OK, ConnectToFreeInput(source, i)) << "source pin " << i;

    // Input of track k at enumeration position 0, 2, 3.
    const int positions[] = {0, 2, 3};
    // Position 1 is the output and is left out. Track 2, for example, is read at position 2 and
    // must still have the 48000 Hz mono type.
    for (int i = 0; i < 3; i++) {
        AM_MEDIA_TYPE mt;
        ASSERT_TRUE(ConnectionType(SwitcherPin(positions[i]).Get(), &mt)) << "track " << i + 1;
        EXPECT_TRUE(MediaTypesEqual(types[static_cast<size_t>(i)], mt)) << "track " << i + 1;
        FreeMediaType(mt);
    }
}

// A second switcher upstream is refused whatever it offers, before the type
// is even looked at.
class UpstreamSwitcher : public SwitcherTest, public ::testing::WithParamInterface<AdmissionCase> {};

TEST_P(UpstreamSwitcher, IsRefusedWhateverTheType)
{
    // Only the type of the case is used. Its admitted flag plays no part, because the outcome is
    // the same for the whole table.
    CMediaType type = GetParam().type();
    TestSourceOptions options;
    options.posesAsSwitcher = true;
    TestSource* fake = AddSource({type}, options);
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    // Types that the table marks as not admitted would fail with VFW_E_TYPE_NOT_ACCEPTED from an
    // ordinary source. E_INVALIDARG for those as well shows that the upstream filter is judged
    // first.
    EXPECT_HR(E_INVALIDARG, ConnectToFreeInput(fake, 0, &type));
    EXPECT_FALSE(IsConnected(SwitcherPin(0).Get()));
    EXPECT_FALSE(IsConnected(fake->PinRef(0).Get()));
    // A refused connection leaves the free input free, so no pin is added.
    EXPECT_EQ(2, SwitcherPinCount());
}

INSTANTIATE_TEST_SUITE_P(Switcher, UpstreamSwitcher, ::testing::ValuesIn(kAdmission),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(InputPins, AnotherSwitcherInstanceUpstreamIsRefused)
{
    // A real second instance from the module, where the test above uses a source that poses as
    // one.
    ComRef<IBaseFilter> upstream = module_->CreateSwitcher();
    ASSERT_TRUE(upstream);
    ASSERT_HR(S_OK, Graph().Add(upstream.Get(), L"Upstream switcher"));
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ComRef<IPin> upstreamOutput = FindPinById(upstream.Get(), L"Output");
    ASSERT_TRUE(upstreamOutput);
    // A type the inputs admit, so the refusal below cannot be put down to the format.
    CMediaType pcm = PcmType(44100, 2, 16);
    EXPECT_HR(E_INVALIDARG, Graph().Connect(upstreamOutput.Get(), SwitcherPin(0).Get(), &pcm));
    EXPECT_FALSE(IsConnected(upstreamOutput.Get()));
    EXPECT_FALSE(IsConnected(SwitcherPin(0).Get()));

    // The count of zero below requires that nothing else holds the upstream filter, so the pin
    // reference goes first and then the graph's.
    upstreamOutput.Reset();
    ASSERT_HR(S_OK, Graph().Builder()->RemoveFilter(upstream.Get()));
    EXPECT_EQ(0u, upstream.ReleaseAndCount());
}

struct RunningStateCase {
    const char* label;
    bool run;
};

void PrintTo(const RunningStateCase& c, std::ostream* os)
{
    *os << c.label;
}

class ConnectWhileStreaming : public SwitcherTest, public ::testing::WithParamInterface<RunningStateCase> {};

TEST_P(ConnectWhileStreaming, IsRefusedAsNotStopped)
{
    // One stream to connect while stopped and a second, of the same format, to try while
    // streaming. Only the switcher's state differs between the two attempts.
    TestSource* source = AddSource({PcmType(44100, 2, 16), PcmType(44100, 2, 16)});
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));
    // The switcher alone changes state: the graph and the source stay
    // stopped, so that only the switcher can object.
    ASSERT_HR(S_OK, GetParam().run ? switcher_->Run(0) : switcher_->Pause());
    EXPECT_HR(VFW_E_NOT_STOPPED, ConnectToFreeInput(source, 1));
    EXPECT_FALSE(IsConnected(LastSwitcherPin().Get()));
    // Still the first input, the output and the free input that the first connection added.
    EXPECT_EQ(3, SwitcherPinCount());
    EXPECT_HR(S_OK, switcher_->Stop());
    // The same attempt succeeds once the switcher is stopped, so the refusal left both pins
    // usable.
    EXPECT_HR(S_OK, ConnectToFreeInput(source, 1));
}

INSTANTIATE_TEST_SUITE_P(Switcher, ConnectWhileStreaming,
                         ::testing::Values(RunningStateCase{"Paused", false}, RunningStateCase{"Running", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(InputPins, EachConnectionAddsAFreeInputNamedForTheNextTrack)
{
    const int kStreams = 5;
    TestSource* source = AddSource(std::vector<CMediaType>(kStreams, PcmType(44100, 2, 16)));
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    for (int k = 1; k <= kStreams; k++) {
        ASSERT_HR(S_OK, ConnectToFreeInput(source, k - 1)) << "stream " << k;
        // After k streams there are k connected inputs, the output and one free input, which makes
        // k + 2: three pins after the first stream, seven after the fifth.
        EXPECT_EQ(k + 2, SwitcherPinCount()) << "after stream " << k;
        ComRef<IPin> free = LastSwitcherPin();
        EXPECT_EQ(PINDIR_INPUT, PinDirection(free.Get()));
        EXPECT_FALSE(IsConnected(free.Get()));
        // The free input is already named for the stream it waits for: after stream 2 it carries
        // the name of track 3. Its id and its name are the same text.
        EXPECT_EQ(TrackName(k + 1), PinId(free.Get()));
        EXPECT_EQ(TrackName(k + 1), PinName(free.Get()));
    }

    // Enumeration order: first input, output, then the extra inputs by track.
    std::vector<ComRef<IPin>> pins = EnumeratePins(switcher_.Get());
    ASSERT_EQ(static_cast<size_t>(kStreams + 2), pins.size());
    EXPECT_EQ(TrackName(1), PinId(pins[0].Get()));
    EXPECT_EQ(L"Output", PinId(pins[1].Get()));
    // From track 2 on, position and track number agree, because track 1 takes position 0 and the
    // output position 1. The last round looks at the input that is still free.
    for (int k = 2; k <= kStreams + 1; k++) {
        EXPECT_EQ(TrackName(k), PinId(pins[static_cast<size_t>(k)].Get()));
        // Looking a pin up by its id must give the very object the enumerator gives, so the
        // pointers are compared.
        EXPECT_EQ(pins[static_cast<size_t>(k)].Get(), FindPinById(switcher_.Get(), TrackName(k).c_str()).Get());
    }
}

TEST_F(InputPins, PinEnumeratorGoesOutOfDateWhenAnInputIsAdded)
{
    TestSource* source = AddSource({PcmType(44100, 2, 16)});
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ComRef<IEnumPins> pins;
    // Taken while there are two pins; the connection that follows adds the third and puts this
    // enumerator out of date.
    ASSERT_HR(S_OK, switcher_->EnumPins(pins.Put()));
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));

    IPin* pin = nullptr;
    ULONG fetched = 0;
    EXPECT_HR(VFW_E_ENUM_OUT_OF_SYNC, pins->Next(1, &pin, &fetched));
    // Reset brings the enumerator up to date with the present pin set, so the old object can go on
    // being used.
    ASSERT_HR(S_OK, pins->Reset());
    // Room for one more than the three pins expected, so that S_FALSE together with a count of 3
    // shows there is no fourth.
    IPin* all[4] = {};
    EXPECT_HR(S_FALSE, pins->Next(4, all, &fetched));
    EXPECT_EQ(3u, fetched);
    // Next hands out each pin with a reference that the caller must release.
    for (ULONG i = 0; i < fetched; i++)
        all[i]->Release();
}

struct ReconnectCase {
    const char* label;
    int disconnectPosition;  // enumeration position of the input to disconnect
    int reconnectPosition;   // and of the input the same source pin then connects to
    int expectedPinCount;
};

void PrintTo(const ReconnectCase& c, std::ostream* os)
{
    *os << c.label;
}

// Two streams connected: first input, output, track 2, free track 3. A pin
// is added only by a connection that leaves no input free; one that leaves
// a free input (exactly one) adds nothing.
const ReconnectCase kReconnects[] = {
    {"SameExtraInputAgain", 2, 2, 4},
    {"FirstInputAgain", 0, 0, 4},
    {"FreeInputWhileAnEarlierOneIsOpen", 2, 3, 4},
};

class InputReconnection : public SwitcherTest, public ::testing::WithParamInterface<ReconnectCase> {};

TEST_P(InputReconnection, AddsNoPin)
{
    const ReconnectCase& c = GetParam();
    TestSource* source = AddSource({PcmType(44100, 2, 16), PcmType(48000, 1, 16)});
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 1));
    ASSERT_EQ(4, SwitcherPinCount());

    ComRef<IPin> leaving = SwitcherPin(c.disconnectPosition);
    // The peer has to be fetched before Disconnect, after which the input no longer knows it.
    ComRef<IPin> upstream = ConnectedPeer(leaving.Get());
    ASSERT_TRUE(upstream);
    ASSERT_HR(S_OK, Graph().Disconnect(upstream.Get(), leaving.Get()));
    EXPECT_EQ(4, SwitcherPinCount()) << "a disconnected input stays";
    // Position 0 is track 1, while from position 2 on the position is the track number. The input
    // keeps its name when it is disconnected.
    EXPECT_EQ(TrackName(c.disconnectPosition == 0 ? 1 : c.disconnectPosition), PinId(leaving.Get()));

    ComRef<IPin> target = SwitcherPin(c.reconnectPosition);
    // In the third case track 2 is open when the stream goes to track 3, so an input remains free
    // and the count stays at 4. In the other two the stream returns to the input it left, and
    // track 3 is the free one.
    EXPECT_HR(S_OK, Graph().Connect(upstream.Get(), target.Get()));
    EXPECT_TRUE(IsConnected(target.Get()));
    EXPECT_EQ(c.expectedPinCount, SwitcherPinCount());
}

INSTANTIATE_TEST_SUITE_P(Switcher, InputReconnection, ::testing::ValuesIn(kReconnects),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(InputPins, PinSetStopsGrowingAtAThousandExtraInputs)
{
    // 1001 streams: the 1000th connection creates the 1000th extra input,
    // the last one; connecting that one adds nothing more.
    const int kStreams = 1001;
    TestSource* source = AddSource(std::vector<CMediaType>(kStreams, PcmType(8000, 1, 8)));
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    for (int k = 1; k <= kStreams; k++) {
        // Asserted rather than expected, so that one failure ends the loop instead of being
        // repeated for the streams that follow.
        ASSERT_HR(S_OK, ConnectToFreeInput(source, k - 1)) << "stream " << k;
        // The limit is the first input, the output and 1000 extra inputs, 1002 pins. Stream 1000
        // reaches it by the usual k + 2; stream 1001 would make 1003 but must leave it at 1002.
        ASSERT_EQ(k < kStreams ? k + 2 : 1002, SwitcherPinCount()) << "after stream " << k;
    }
    ComRef<IPin> last = LastSwitcherPin();
    // At the limit the rule of one free input no longer holds: the last pin is itself connected.
    EXPECT_TRUE(IsConnected(last.Get()));
    EXPECT_EQ(TrackName(1001), PinId(last.Get()));
}

// Stop decommits every input's allocator, whatever is connected, so that an
// upstream thread waiting in GetBuffer returns: after a graph's Stop, and
// after the switcher's own Stop while its upstream is stopped (an upstream
// that leaves the decommit to its downstream, as the test does by hand).
struct DecommitCase {
    const char* label;
    bool outputConnected;
};

void PrintTo(const DecommitCase& c, std::ostream* os)
{
    *os << c.label;
}

class StopDecommit : public SwitcherTest, public ::testing::WithParamInterface<DecommitCase> {
protected:
    // The allocator each connected input hands its upstream.
    std::vector<ComRef<IMemAllocator>> InputAllocators()
    {
        std::vector<ComRef<IMemAllocator>> allocators;
        // Tracks 1 to 3; position 1 is the output. An input without an allocator is passed over,
        // so a failure shows as a shorter list, which the caller checks against 3.
        for (int position : {0, 2, 3}) {
            ComRef<IMemInputPin> input = SwitcherPin(position).As<IMemInputPin>(IID_IMemInputPin);
            ComRef<IMemAllocator> allocator;
            if (input && SUCCEEDED(input->GetAllocator(allocator.Put())))
                allocators.push_back(allocator);
        }
        return allocators;
    }
};

TEST_P(StopDecommit, NoInputAllocatorGivesABufferAfterStop)
{
    const DecommitCase& c = GetParam();
    TestSource* source = AddSource({PcmType(44100, 2, 16), PcmType(48000, 1, 16), PcmType(22050, 1, 16)});
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    for (int i = 0; i < 3; i++)
        ASSERT_HR(S_OK, ConnectToFreeInput(source, i)) << "source pin " << i;
    if (c.outputConnected)
        ASSERT_HR(S_OK, ConnectOutput(AddSink()));
    // The references are held across both halves of the test, so the same allocators are asked
    // again after each Stop.
    std::vector<ComRef<IMemAllocator>> allocators = InputAllocators();
    ASSERT_EQ(3u, allocators.size());

    ASSERT_HR(S_OK, Graph().Run());
    ASSERT_HR(S_OK, Graph().Stop());
    for (size_t i = 0; i < allocators.size(); i++) {
        IMediaSample* sample = nullptr;
        // AM_GBF_NOWAIT keeps the test from hanging if an allocator is still committed but has no
        // buffer to give. If a buffer does come back, it is released after the failed expectation.
        EXPECT_HR(VFW_E_NOT_COMMITTED, allocators[i]->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT))
            << "track " << i + 1 << " after the graph's Stop";
        if (sample)
            sample->Release();
    }

    // Only the switcher is started this time. The graph and the source stay stopped, so no other
    // filter's Stop can do the decommit.
    ASSERT_HR(S_OK, switcher_->Pause());
    // Committed by hand because the graph's Stop has left them decommitted. Otherwise the check
    // below could pass without the switcher's own Stop doing anything.
    for (const ComRef<IMemAllocator>& allocator : allocators)
        ASSERT_HR(S_OK, allocator->Commit());
    ASSERT_HR(S_OK, switcher_->Stop());
    for (size_t i = 0; i < allocators.size(); i++) {
        IMediaSample* sample = nullptr;
        EXPECT_HR(VFW_E_NOT_COMMITTED, allocators[i]->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT))
            << "track " << i + 1 << " after the switcher's own Stop";
        if (sample)
            sample->Release();
    }
}

const DecommitCase kDecommitCases[] = {
    {"OutputUnconnected", false},
    {"OutputConnected", true},
};
INSTANTIATE_TEST_SUITE_P(Connections, StopDecommit, ::testing::ValuesIn(kDecommitCases),
                         [](const ::testing::TestParamInfo<DecommitCase>& info) { return info.param.label; });

}  // namespace
}  // namespace qxtest
