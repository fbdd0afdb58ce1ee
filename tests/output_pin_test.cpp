// The switcher's output: what it offers and accepts before and after the
// first input connects, what its connection does to the inputs, and where
// seeking through it arrives.
#include "tests/kit/SourceSettings.h"
#include "tests/kit/SwitcherFixture.h"
#include "tests/kit/TestSink.h"
#include "tests/kit/Watchdog.h"

namespace qxtest {
namespace {

using OutputPin = SwitcherTest;

TEST_F(OutputPin, HasNoTypesWhileTheFirstInputIsUnconnected)
{
    ComRef<IPin> output = Output();
    ASSERT_TRUE(output);
    EXPECT_EQ(PINDIR_OUTPUT, PinDirection(output.Get()));
    ComRef<IEnumMediaTypes> types;
    EXPECT_HR(VFW_E_NOT_CONNECTED, output->EnumMediaTypes(types.Put()));
    EXPECT_HR(E_POINTER, output->EnumMediaTypes(nullptr));
}

struct AnyTypeCase {
    const char* label;
    CMediaType (*type)();
};

void PrintTo(const AnyTypeCase& c, std::ostream* os)
{
    *os << c.label;
}

const AnyTypeCase kAnyTypes[] = {
    {"Pcm", [] { return PcmType(44100, 2, 16); }},
    {"CompressedAudio", [] { return NonPcmType(); }},
    {"Video", [] { return VideoType(); }},
    {"Stream", [] { return BareType(MEDIATYPE_Stream, MEDIASUBTYPE_Avi); }},
};

class OutputWithoutUpstream : public SwitcherTest, public ::testing::WithParamInterface<AnyTypeCase> {};

TEST_P(OutputWithoutUpstream, AcceptsAnyType)
{
    CMediaType type = GetParam().type();
    ComRef<IPin> output = Output();
    EXPECT_HR(S_OK, output->QueryAccept(&type));

    TestSink* sink = AddSink(AcceptsAnything());
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    EXPECT_HR(S_OK, ConnectOutput(sink, &type));
    AM_MEDIA_TYPE mt;
    ASSERT_TRUE(ConnectionType(output.Get(), &mt));
    EXPECT_TRUE(MediaTypesEqual(type, mt));
    FreeMediaType(mt);
}

INSTANTIATE_TEST_SUITE_P(Switcher, OutputWithoutUpstream, ::testing::ValuesIn(kAnyTypes),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(OutputPin, ConnectsOnlyInsideAGraph)
{
    TestSink* sink = AddSink(AcceptsPcm(), false);
    CMediaType pcm = PcmType(44100, 2, 16);
    ComRef<IPin> output = Output();
    EXPECT_HR(VFW_E_NOT_IN_GRAPH, output->Connect(sink->InputRef().Get(), &pcm));
    EXPECT_FALSE(IsConnected(output.Get()));
    EXPECT_FALSE(IsConnected(sink->InputRef().Get()));
}

TEST_F(OutputPin, OffersAndAcceptsWhatTheFirstUpstreamDoes)
{
    const CMediaType first = PcmType(44100, 2, 16);
    const CMediaType second = PcmType(48000, 1, 16);
    TestSource* source = AddSource({first, second});
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 1));

    ComRef<IPin> output = Output();
    ComRef<IEnumMediaTypes> types;
    ASSERT_HR(S_OK, output->EnumMediaTypes(types.Put()));
    AM_MEDIA_TYPE* offered[2] = {};
    ULONG fetched = 0;
    types->Next(2, offered, &fetched);
    ASSERT_EQ(1u, fetched) << "the first input's upstream offers one type";
    EXPECT_TRUE(MediaTypesEqual(first, *offered[0]));
    DeleteMediaType(offered[0]);

    // The other inputs and their types play no part.
    CMediaType firstCopy(first), secondCopy(second);
    EXPECT_HR(S_OK, output->QueryAccept(&firstCopy));
    EXPECT_HR(S_FALSE, output->QueryAccept(&secondCopy));
}

TEST_F(OutputPin, ConnectionReconnectsTheFirstInputOnly)
{
    const CMediaType first = PcmType(44100, 2, 16);
    const CMediaType second = PcmType(48000, 1, 16);
    TestSource* source = AddSource({first, second});
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 1));
    TestSink* sink = AddSink();
    ASSERT_HR(S_OK, ConnectOutput(sink));

    EXPECT_EQ(2, source->Pin(0)->CompletedConnections()) << "the first input was connected again";
    EXPECT_EQ(1, source->Pin(1)->CompletedConnections()) << "the extra input was left alone";
    EXPECT_EQ(4, SwitcherPinCount());

    AM_MEDIA_TYPE mt;
    ASSERT_TRUE(ConnectionType(Output().Get(), &mt));
    EXPECT_TRUE(MediaTypesEqual(first, mt));
    FreeMediaType(mt);
    ASSERT_TRUE(ConnectionType(SwitcherPin(0).Get(), &mt));
    EXPECT_TRUE(MediaTypesEqual(first, mt));
    FreeMediaType(mt);
    ASSERT_TRUE(ConnectionType(SwitcherPin(2).Get(), &mt));
    EXPECT_TRUE(MediaTypesEqual(second, mt));
    FreeMediaType(mt);
}

// Wine's splitter lists decoded Vorbis as float before the PCM it connected
// with. The output agrees only a type that the first input takes again, so
// that input keeps its stream through the reconnection.
TEST_F(OutputPin, AgreesOnlyATypeTheFirstInputTakesAgain)
{
    const CMediaType pcm = PcmType(44100, 1, 16);
    CMediaType floating = FloatType(44100, 1);
    TestSourceOptions options;
    options.listedFirst = {floating};
    TestSource* source = AddSource({pcm}, options);
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));
    EXPECT_HR(S_FALSE, Output()->QueryAccept(&floating)) << "the upstream gives it, the input refuses it";

    TestSink* sink = AddSink(AcceptsAnything());
    ASSERT_HR(S_OK, ConnectOutput(sink));
    EXPECT_EQ(2, source->Pin(0)->CompletedConnections()) << "the first input was connected again";
    AM_MEDIA_TYPE mt;
    ASSERT_TRUE(ConnectionType(Output().Get(), &mt));
    EXPECT_TRUE(MediaTypesEqual(pcm, mt));
    FreeMediaType(mt);
    ASSERT_TRUE(ConnectionType(SwitcherPin(0).Get(), &mt));
    EXPECT_TRUE(MediaTypesEqual(pcm, mt));
    FreeMediaType(mt);
}

// An upstream that agrees to the output's type and then will not connect
// with it: the first input gets its own type back, and the output's
// connection fails rather than lose the stream.
TEST_F(OutputPin, AFailedReconnectionGivesTheFirstInputItsTypeBack)
{
    const CMediaType pcm = PcmType(48000, 2, 16);
    TestSourceOptions options;
    options.failedConnection = 2;
    TestSource* source = AddSource({pcm}, options);
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));

    TestSink* sink = AddSink(AcceptsAnything());
    EXPECT_HR(VFW_E_TYPE_NOT_ACCEPTED, ConnectOutput(sink));
    EXPECT_FALSE(IsConnected(Output().Get()));
    EXPECT_EQ(2, source->Pin(0)->CompletedConnections()) << "connected, then given its type back";
    AM_MEDIA_TYPE mt;
    ASSERT_TRUE(ConnectionType(SwitcherPin(0).Get(), &mt));
    EXPECT_TRUE(MediaTypesEqual(pcm, mt));
    FreeMediaType(mt);
}

TEST_F(OutputPin, ConnectionWithoutAFirstUpstreamReconnectsNothing)
{
    TestSource* source = AddSource({PcmType(48000, 1, 16)});
    TestSink* sink = AddSink();
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    CMediaType pcm = PcmType(44100, 2, 16);
    ASSERT_HR(S_OK, ConnectOutput(sink, &pcm));
    // An input connecting afterwards never reconnects the output.
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0, &source->Pin(0)->OfferedType()));
    EXPECT_EQ(1, source->Pin(0)->CompletedConnections());
    AM_MEDIA_TYPE mt;
    ASSERT_TRUE(ConnectionType(Output().Get(), &mt));
    EXPECT_TRUE(MediaTypesEqual(pcm, mt));
    FreeMediaType(mt);
}

TEST_F(OutputPin, SeekingReachesTheUpstreamOfTheFirstInput)
{
    TestSource* source = AddSource({PcmType(44100, 2, 16), PcmType(48000, 1, 16)});
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 1));
    TestSink* sink = AddSink();
    ASSERT_HR(S_OK, ConnectOutput(sink));

    ComRef<IMediaSeeking> seeking = Output().As<IMediaSeeking>(IID_IMediaSeeking);
    ASSERT_TRUE(seeking);
    EXPECT_TRUE(Output().As<IMediaPosition>(IID_IMediaPosition));
    LONGLONG position = 30000000;
    EXPECT_HR(S_OK, seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                          AM_SEEKING_NoPositioning));
    std::vector<SeekCall> calls = source->Pin(0)->SeekCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(30000000, calls[0].current);
    EXPECT_EQ(static_cast<DWORD>(AM_SEEKING_AbsolutePositioning), calls[0].currentFlags);
    EXPECT_TRUE(source->Pin(1)->SeekCalls().empty());

    LONGLONG current = 0;
    EXPECT_HR(S_OK, seeking->GetCurrentPosition(&current));
    EXPECT_EQ(30000000, current);
}

// The settings file makes track 2 the default, hence the active track; the
// seek goes to its upstream, and to the first input's too, first: a splitter
// that moves the file through one pin only (Wine's) keeps both in step.
TEST_F(OutputPin, SeekingFollowsTheActiveTrack)
{
    SourceSettings settings;
    ASSERT_TRUE(settings.Set("Audio_1", "Main"));
    ASSERT_TRUE(settings.Set("Audio_def", "2"));
    TestSourceOptions options;
    options.fileName = settings.MediaPath();
    TestSource* source = AddSource({PcmType(44100, 2, 16), PcmType(48000, 1, 16)}, options);
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    if (PinId(SwitcherPin(0).Get()) != L"Main")
        GTEST_SKIP() << "the settings file beside the source is not read yet";
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 1));
    TestSink* sink = AddSink();
    ASSERT_HR(S_OK, ConnectOutput(sink));

    // Track 2 is the one that plays.
    ASSERT_HR(S_OK, Graph().Run());
    const BYTE data[] = {1, 2};
    ASSERT_HR(E_NOINTERFACE, source->Push(0, data, sizeof(data), 0, 10));
    ASSERT_HR(S_OK, source->Push(1, data, sizeof(data), 0, 10));
    ASSERT_HR(S_OK, Graph().Stop());

    ComRef<IMediaSeeking> seeking = Output().As<IMediaSeeking>(IID_IMediaSeeking);
    ASSERT_TRUE(seeking);
    size_t before0 = source->Pin(0)->SeekCalls().size();
    size_t before1 = source->Pin(1)->SeekCalls().size();
    LONGLONG position = 20000000;
    EXPECT_HR(S_OK, seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                          AM_SEEKING_NoPositioning));
    std::vector<SeekCall> calls = source->Pin(0)->SeekCalls();
    ASSERT_EQ(before0 + 1, calls.size());
    EXPECT_EQ(20000000, calls.back().current);
    std::vector<SeekCall> active = source->Pin(1)->SeekCalls();
    ASSERT_EQ(before1 + 1, active.size());
    EXPECT_EQ(20000000, active.back().current);
    LONGLONG current = 0;
    EXPECT_HR(S_OK, seeking->GetCurrentPosition(&current));
    EXPECT_EQ(20000000, current);
}

DWORD WINAPI StopFilterThread(void* filter)
{
    return static_cast<DWORD>(static_cast<IBaseFilter*>(filter)->Stop());
}

// A renderer reads the stop position through the output's seeking at end of
// stream, on the streaming thread, while the switcher delivers the end under
// its receive lock. A Stop made meanwhile holds the filter lock and waits for
// that receive lock: the seeking must reach upstream without the filter lock.
TEST_F(OutputPin, SeekingFromARendererAtEndOfStreamDoesNotBlockAStop)
{
    // Time for Stop to take the filter lock and queue for the receive lock,
    // which it cannot get before the end of stream has been delivered.
    const DWORD kStopGraceMs = 300;
    const DWORD kDeadlockMs = 20000;
    TestSource* source = AddSource({PcmType(44100, 2, 16)});
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));
    HANDLE stopping = nullptr;
    IBaseFilter* switcher = switcher_.Get();
    TestSinkOptions options;
    options.readsStopAtEnd = true;
    options.beforeReadingStop = [&stopping, switcher, kStopGraceMs] {
        stopping = CreateThread(nullptr, 0, StopFilterThread, switcher, 0, nullptr);
        if (stopping)
            WaitForSingleObject(stopping, kStopGraceMs);
    };
    ComRef<TestSink> sink = TestSink::Create(options);
    ASSERT_TRUE(sink);
    ASSERT_HR(S_OK, Graph().Add(sink.Get(), L"Renderer"));
    ASSERT_HR(S_OK, Graph().Connect(Output().Get(), sink->InputRef().Get()));
    ASSERT_HR(S_OK, Graph().Run());

    {
        Watchdog watchdog(kDeadlockMs, "end of stream with a Stop under way deadlocked");
        EXPECT_HR(S_OK, source->EndOfStream(0));
        ASSERT_TRUE(stopping);
        WaitForSingleObject(stopping, INFINITE);
    }
    DWORD stopResult = E_UNEXPECTED;
    GetExitCodeThread(stopping, &stopResult);
    CloseHandle(stopping);
    EXPECT_HR(S_OK, static_cast<HRESULT>(stopResult));
    EXPECT_EQ(1, sink->EndOfStreamCount());
    EXPECT_HR(S_OK, sink->StopPositionResult()) << "the seeking reached the upstream pin";
    EXPECT_HR(S_OK, Graph().Stop());
    EXPECT_HR(S_OK, Graph().Disconnect(Output().Get(), sink->InputRef().Get()));
}

}  // namespace
}  // namespace qxtest
