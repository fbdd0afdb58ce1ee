// Leaks seen from outside the module: rounds of building a graph around a
// switcher (Wine's filter graph manager with a test source of two PCM tracks
// and a recording sink), running it, switching its track while it runs and
// tearing it down again must leave the process's handles, private bytes and
// task allocator where they were, and the module with no object alive.
#include "tests/kit/HResult.h"
#include "tests/kit/MediaTypes.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/RoundGrowth.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/TaskAllocatorSpy.h"
#include "tests/kit/TestGraph.h"
#include "tests/kit/TestSink.h"
#include "tests/kit/TestSource.h"
#include "Unknown.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qxtest {
namespace {

const int kWarmUpRounds = 20;
const int kMeasuredRounds = 180;
// Wine's filter graph keeps one handle of every graph made (an empty graph
// does so too), so the switcher's rounds are measured against as many rounds
// of the same graph without the switcher, in the same run. A leak of one
// handle per round adds 180 to that; what Wine's own threads and caches move
// between two readings stays in the low tens.
const long kHandleGrowthBound = 20;
// A round's graph with its filters, pins, allocators and buffers, or the
// switcher alone with its two tracks, takes kilobytes to tens of kilobytes:
// leaked every round, 180 of them pass 2 MB. Heaps grow in segments, so the
// bound leaves room for a few of those.
const long long kPrivateBytesGrowthBound = 2 * 1024 * 1024;
const long kSampleBytes = 400;

class GraphRounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_HR(S_OK, com_.Result());
        module_ = &ModuleUnderTest::Instance();
        ASSERT_TRUE(module_->Loaded());
    }
    void TearDown() override
    {
        TaskAllocatorSpy::Instance().Stop();
        EXPECT_EQ(0, CUnknown::ActiveObjects()) << "test filters still alive";
        if (module_) {
            EXPECT_HR(S_OK, module_->CanUnloadNow()) << "a switcher outlived its round";
        }
    }

    // One round: build, run, switch to the second track, stop, release.
    void Round()
    {
        HRESULT hr = E_FAIL;
        ComRef<IBaseFilter> switcher = module_->CreateSwitcher(&hr);
        ASSERT_HR(S_OK, hr);
        TestGraph graph;
        ComRef<TestSource> source = TestSource::Create({PcmType(44100, 2, 16), PcmType(48000, 1, 16)});
        ComRef<TestSink> sink = TestSink::Create(AcceptsPcm());
        ASSERT_TRUE(source && sink);
        {
            ComRef<IAMStreamSelect> select = switcher.As<IAMStreamSelect>(IID_IAMStreamSelect);
            ASSERT_TRUE(select);
            ASSERT_HR(S_OK, graph.Create());
            ASSERT_HR(S_OK, graph.Add(source.Get(), L"Source"));
            ASSERT_HR(S_OK, graph.Add(switcher.Get(), L"Switcher"));
            ASSERT_HR(S_OK, graph.Add(sink.Get(), L"Sink"));
            ASSERT_HR(S_OK, graph.Connect(source->PinRef(0).Get(), PinAt(switcher.Get(), 0).Get()));
            ASSERT_HR(S_OK, graph.Connect(source->PinRef(1).Get(), LastPin(switcher.Get()).Get()));
            ASSERT_HR(S_OK, graph.Connect(FindPinById(switcher.Get(), L"Output").Get(), sink->InputRef().Get()));
            DWORD count = 0;
            ASSERT_HR(S_OK, select->Count(&count));
            ASSERT_EQ(2u, count);

            const std::vector<BYTE> bytes(kSampleBytes, 0x22);
            ASSERT_HR(S_OK, graph.Run());
            EXPECT_HR(S_OK, source->Push(0, bytes.data(), kSampleBytes, 0, 10000));
            EXPECT_HR(E_NOINTERFACE, source->Push(1, bytes.data(), kSampleBytes, 0, 10000));
            ASSERT_HR(S_OK, select->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
            EXPECT_HR(S_OK, source->Push(1, bytes.data(), kSampleBytes, 10000, 20000));
            EXPECT_HR(S_OK, source->EndOfStream(0));
            EXPECT_HR(S_OK, source->EndOfStream(1));
            ASSERT_HR(S_OK, graph.Stop());
            EXPECT_EQ(2u, sink->Samples().size());
            EXPECT_EQ(1, sink->EndOfStreamCount());
        }
        graph.Release();
        source.Reset();
        sink.Reset();
        ASSERT_EQ(0u, switcher.ReleaseAndCount()) << "the switcher outlived its graph";
    }

    // The same round without the switcher: the source's first track straight into the sink.
    void ReferenceRound()
    {
        TestGraph graph;
        ComRef<TestSource> source = TestSource::Create({PcmType(44100, 2, 16), PcmType(48000, 1, 16)});
        ComRef<TestSink> sink = TestSink::Create(AcceptsPcm());
        ASSERT_TRUE(source && sink);
        ASSERT_HR(S_OK, graph.Create());
        ASSERT_HR(S_OK, graph.Add(source.Get(), L"Source"));
        ASSERT_HR(S_OK, graph.Add(sink.Get(), L"Sink"));
        ASSERT_HR(S_OK, graph.Connect(source->PinRef(0).Get(), sink->InputRef().Get()));
        const std::vector<BYTE> bytes(kSampleBytes, 0x22);
        ASSERT_HR(S_OK, graph.Run());
        EXPECT_HR(S_OK, source->Push(0, bytes.data(), kSampleBytes, 0, 10000));
        ASSERT_HR(S_OK, graph.Stop());
        ASSERT_HR(S_OK, graph.Run());
        EXPECT_HR(S_OK, source->Push(0, bytes.data(), kSampleBytes, 10000, 20000));
        EXPECT_HR(S_OK, source->EndOfStream(0));
        ASSERT_HR(S_OK, graph.Stop());
        graph.Release();
    }

    ScopedCom com_;
    ModuleUnderTest* module_ = nullptr;
};

TEST_F(GraphRounds, LeaveHandlesPrivateBytesAndTaskMemoryFlat)
{
    RoundGrowth reference;
    ASSERT_NO_FATAL_FAILURE(
        MeasureRounds(kWarmUpRounds, kMeasuredRounds, [this](const std::string&) { ReferenceRound(); }, &reference));

    TaskAllocatorSpy& spy = TaskAllocatorSpy::Instance();
    HRESULT spying = spy.Start();
    RoundGrowth switcher;
    ASSERT_NO_FATAL_FAILURE(
        MeasureRounds(kWarmUpRounds, kMeasuredRounds, [this](const std::string&) { Round(); }, &switcher));
    HRESULT revoked = spy.Stop();

    ExpectGrowthWithin(reference, switcher, kWarmUpRounds, kMeasuredRounds,
                       {kHandleGrowthBound, kPrivateBytesGrowthBound});
    ExpectTaskAllocatorBalanced(spying, revoked);
}

}  // namespace
}  // namespace qxtest
