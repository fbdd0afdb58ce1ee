// The test kit on its own, without the module: a test source connected to a
// recording sink inside Wine's filter graph delivers what the test pushes,
// and everything is gone again at the end.
#include "tests/kit/ComRef.h"
#include "tests/kit/FilterGraphCreation.h"
#include "tests/kit/HResult.h"
#include "tests/kit/MediaTypes.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/PlatformHang.h"
#include "tests/kit/ProcessStart.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/SwitcherIds.h"
#include "tests/kit/TestGraph.h"
#include "tests/kit/TestSink.h"
#include "tests/kit/TestSource.h"
#include "tests/kit/WineCrash.h"
#include "Unknown.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace qxtest {
namespace {

// Test bodies return before TearDown runs, so their local references are already gone when the
// object count is taken; only the graph and the two member references remain to be dropped there.
class TestKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_HR(S_OK, com_.Result());
        ASSERT_HR(S_OK, graph_.Create());
    }
    void TearDown() override
    {
        // The graph holds references to the filters added to it, so it and both members must let
        // go before the count below can reach zero.
        graph_.Release();
        source_.Reset();
        sink_.Reset();
        EXPECT_EQ(0, CUnknown::ActiveObjects());
    }

    // One source pin of the given type, connected to a sink taking anything.
    void Connect(const CMediaType& type)
    {
        source_ = TestSource::Create({type});
        sink_ = TestSink::Create();
        // A failed ASSERT leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        ASSERT_TRUE(source_ && sink_);
        ASSERT_HR(S_OK, graph_.Add(source_.Get(), L"Source"));
        ASSERT_HR(S_OK, graph_.Add(sink_.Get(), L"Sink"));
        ASSERT_HR(S_OK, graph_.Connect(source_->PinRef(0).Get(), sink_->InputRef().Get(), nullptr));
    }

    // Declared first and so destroyed last: COM outlives the graph and the filter references even
    // when a test ends early.
    ScopedCom com_;
    TestGraph graph_;
    ComRef<TestSource> source_;
    ComRef<TestSink> sink_;
};

TEST_F(TestKit, PinsAreNamedAndOfferTheirType)
{
    source_ = TestSource::Create({PcmType(44100, 2, 16), PcmType(48000, 1, 16)});
    ASSERT_TRUE(source_);
    EXPECT_EQ(2, PinCount(source_.Get()));
    // Pins are indexed from 0 but their identifiers count from 1, so index 1 is "Source 2".
    EXPECT_EQ(L"Source 2", PinId(source_->PinRef(1).Get()));
    EXPECT_EQ(PINDIR_OUTPUT, PinDirection(source_->PinRef(0).Get()));
    ComRef<IEnumMediaTypes> types;
    ASSERT_HR(S_OK, source_->PinRef(1)->EnumMediaTypes(types.Put()));
    AM_MEDIA_TYPE* offered = nullptr;
    ULONG fetched = 0;
    ASSERT_HR(S_OK, types->Next(1, &offered, &fetched));
    EXPECT_TRUE(MediaTypesEqual(PcmType(48000, 1, 16), *offered));
    // Next allocated both the structure and its format block; this frees both.
    DeleteMediaType(offered);
}

TEST_F(TestKit, ConnectsInAGraphWithTheSourceType)
{
    ASSERT_NO_FATAL_FAILURE(Connect(PcmType(22050, 1, 8)));
    AM_MEDIA_TYPE mt;
    ASSERT_TRUE(ConnectionType(sink_->InputRef().Get(), &mt));
    EXPECT_TRUE(MediaTypesEqual(PcmType(22050, 1, 8), mt));
    // The structure is on the stack here, so only what it points to is freed.
    FreeMediaType(mt);
    EXPECT_EQ(1, source_->Pin(0)->CompletedConnections());
}

TEST_F(TestKit, SinkRefusesTypesOutsideItsSet)
{
    source_ = TestSource::Create({NonPcmType()});
    sink_ = TestSink::Create(AcceptsPcm());
    ASSERT_HR(S_OK, graph_.Add(source_.Get(), L"Source"));
    ASSERT_HR(S_OK, graph_.Add(sink_.Get(), L"Sink"));
    // The exact error is left open; the check below settles that no connection remains.
    EXPECT_NE(S_OK, graph_.Connect(source_->PinRef(0).Get(), sink_->InputRef().Get(), nullptr));
    EXPECT_FALSE(IsConnected(sink_->InputRef().Get()));
}

TEST_F(TestKit, PushedSamplesAreRecordedWhileRunning)
{
    ASSERT_NO_FATAL_FAILURE(Connect(PcmType(44100, 2, 16)));
    // This byte must never reach the sink: the count of three samples further down would be four
    // if it did.
    const BYTE stopped[] = {9};
    EXPECT_HR(VFW_E_WRONG_STATE, source_->Push(0, stopped, sizeof(stopped), 0, 10));

    ASSERT_HR(S_OK, graph_.Run());
    const BYTE first[] = {1, 2, 3, 4};
    // Differs from the connected 44100 Hz stereo type, so the match below can only come from the
    // type attached to the sample.
    CMediaType attached = PcmType(48000, 1, 16);
    EXPECT_HR(S_OK, source_->Push(0, first, sizeof(first), 100, 200, &attached));
    // Starts at a value no delivery gives, so a call that leaves it untouched cannot pass for one
    // that processed two samples.
    long processed = -1;
    EXPECT_HR(S_OK, source_->PushMultiple(0, {Sample({5, 6}, 200, 300), Sample({7}, 300, 400)}, &processed));
    EXPECT_EQ(2, processed);

    std::vector<ReceivedSample> got = sink_->Samples();
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(std::vector<BYTE>({1, 2, 3, 4}), got[0].bytes);
    EXPECT_HR(S_OK, got[0].timeResult);
    EXPECT_EQ(100, got[0].start);
    EXPECT_EQ(200, got[0].stop);
    ASSERT_TRUE(got[0].hasMediaType);
    EXPECT_TRUE(MediaTypesEqual(attached, got[0].mediaType));
    // An attached type belongs to its one sample and does not carry over to the next.
    EXPECT_FALSE(got[1].hasMediaType);
    EXPECT_EQ(std::vector<BYTE>({7}), got[2].bytes);
    EXPECT_HR(S_OK, graph_.Stop());
}

TEST_F(TestKit, StreamEventsAreRecorded)
{
    ASSERT_NO_FATAL_FAILURE(Connect(PcmType(44100, 2, 16)));
    // Paused is enough for the stream calls below; the graph need not run.
    ASSERT_HR(S_OK, graph_.Pause());
    EXPECT_HR(S_OK, source_->NewSegment(0, 10, 20, 1.5));
    EXPECT_HR(S_OK, source_->BeginFlush(0));
    const BYTE data[] = {1};
    // Between BeginFlush and EndFlush the sample is turned away with S_FALSE, which is not a
    // failure code, and the empty sample list at the end shows that it was not recorded.
    EXPECT_HR(S_FALSE, source_->Push(0, data, sizeof(data), 0, 1));
    EXPECT_HR(S_OK, source_->EndFlush(0));
    EXPECT_HR(S_OK, source_->EndOfStream(0));
    EXPECT_EQ(1, sink_->BeginFlushCount());
    EXPECT_EQ(1, sink_->EndFlushCount());
    EXPECT_EQ(1, sink_->EndOfStreamCount());
    std::vector<ReceivedSegment> segments = sink_->Segments();
    ASSERT_EQ(1u, segments.size());
    EXPECT_EQ(10, segments[0].start);
    EXPECT_EQ(20, segments[0].stop);
    EXPECT_EQ(1.5, segments[0].rate);
    EXPECT_TRUE(sink_->Samples().empty());
}

TEST_F(TestKit, SourcePinRecordsSeeks)
{
    source_ = TestSource::Create({PcmType(44100, 2, 16)});
    ComRef<IMediaSeeking> seeking = source_->PinRef(0).As<IMediaSeeking>(IID_IMediaSeeking);
    ASSERT_TRUE(seeking);
    LONGLONG position = 5000000;
    // The stop position is marked as not changing, so its pointer may be null.
    EXPECT_HR(S_OK, seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                          AM_SEEKING_NoPositioning));
    std::vector<SeekCall> calls = source_->Pin(0)->SeekCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(5000000, calls[0].current);
    LONGLONG current = 0;
    // The seek is not merely recorded: the pin's own position follows it.
    EXPECT_HR(S_OK, seeking->GetCurrentPosition(&current));
    EXPECT_EQ(5000000, current);
}

TEST_F(TestKit, OptionalFacetsAnswerOnlyWhenAskedFor)
{
    source_ = TestSource::Create({PcmType(44100, 2, 16)});
    // A refused interface gives an empty reference, which tests false.
    EXPECT_FALSE(source_.As<IUnknown>(kIidSwitcherControl));
    EXPECT_FALSE(source_.As<IFileSourceFilter>(IID_IFileSourceFilter));

    TestSourceOptions options;
    options.posesAsSwitcher = true;
    options.fileName = L"C:\\media\\film.avi";
    ComRef<TestSource> faked = TestSource::Create({PcmType(44100, 2, 16)}, options);
    EXPECT_TRUE(faked.As<IUnknown>(kIidSwitcherControl));
    ComRef<IFileSourceFilter> file = faked.As<IFileSourceFilter>(IID_IFileSourceFilter);
    ASSERT_TRUE(file);
    LPOLESTR name = nullptr;
    ASSERT_HR(S_OK, file->GetCurFile(&name, nullptr));
    EXPECT_STREQ(L"C:\\media\\film.avi", name);
    // GetCurFile hands over a copy of the name that the caller must free.
    CoTaskMemFree(name);
}

// What a REGDB_E_* failure of the graph's creation prints: the registry as
// read without COM, with the server the class names.
TEST(GraphCreationFailure, ReportsWhatTheRegistryHolds)
{
    std::string text = RegistryOfFilterGraph();
    // The blank after the 0 keeps a longer error number that begins with 0 from matching.
    EXPECT_NE(std::string::npos, text.find("InprocServer32): error 0 ")) << text;
    EXPECT_NE(std::string::npos, text.find("quartz.dll")) << text;
}

// Only Wine's lost start is started again; any other failure is the answer.
TEST(ProcessStartFailure, OtherErrorsAreNotRetried)
{
    // The folder is missing as well as the program, hence ERROR_PATH_NOT_FOUND below rather than
    // ERROR_FILE_NOT_FOUND.
    const std::wstring missing = L"C:\\no such folder\\no such program.exe";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // The path contains blanks, so it is quoted in the command line.
    ProcessStart start = StartProcess(missing.c_str(), L"\"" + missing + L"\"", FALSE, 0, nullptr, &startup, missing);
    EXPECT_FALSE(start.started);
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), start.error);
    EXPECT_EQ(0, start.restarts);
}

// A child that crashes: Wine's report of it, read back in one line, names
// the fault and the frames of the crashing thread.
TEST(WineCrashReport, NamesTheFaultAndTheCrashingFrames)
{
    // This test plays both parts: the parent finds the variable unset and starts this program
    // again with it set, and that child takes this branch and crashes.
    if (const char* address = std::getenv("QX_TESTKIT_CRASH_AT")) {
        // Read as hexadecimal, "10" is address 0x10, in the unmapped pages around null; volatile
        // keeps the read from being optimised away.
        volatile int* nowhere = reinterpret_cast<volatile int*>(std::strtoul(address, nullptr, 16));
        std::printf("%d\n", *nowhere);
        // Reached only if the read did not fault; the child then passes and exits with 0, which
        // the parent reports as a failure.
        return;
    }
    ChildResult child = RunThisProgram("WineCrashReport.*", "QX_TESTKIT_CRASH_AT", "10", 120000);
    EXPECT_NE(0u, child.exitCode);
    std::string summary = WineCrashSummary(child.output);
    // Position 0 means that the summary begins with the fault, not just that it mentions it
    // somewhere.
    EXPECT_EQ(0u, summary.find("page fault on read access to 0x")) << summary << "\n" << child.output;
    // Only the last digits of 0x10 are matched, so the number of zeros padding the address does
    // not matter.
    EXPECT_NE(std::string::npos, summary.find("0010 in ")) << summary;
    EXPECT_NE(std::string::npos, summary.find("(testkit_test)")) << summary;
    EXPECT_NE(std::string::npos, summary.find("; no frame in the switcher's module")) << summary;
    // Cut off before Wine's report begins, the same output must give no summary: ordinary test
    // output is not taken for a crash.
    EXPECT_EQ("", WineCrashSummary(child.output.substr(0, child.output.find("Unhandled exception"))));
}

}  // namespace
}  // namespace qxtest
