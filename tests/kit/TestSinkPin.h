#pragma once
#include "BaseInputPin.h"
#include "tests/kit/ReceivedSample.h"
#include <atomic>
#include <functional>
#include <vector>

namespace qxtest {

class TestSink;
struct TestSinkOptions;

using TypeFilter = std::function<bool(const AM_MEDIA_TYPE&)>;

// Input pin "In" of the test sink. Recording, it takes every sample that
// arrives while the sink streams, whatever type is attached to it: judging
// in-band types is the business of the filter under test, and the sink is
// there to show what that filter let through.
class TestSinkPin : public CBaseInputPin {
public:
    TestSinkPin(TestSink* sink, CCritSec* lock, HRESULT* phr, const TestSinkOptions& options);
    ~TestSinkPin() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    std::vector<ReceivedSample> Samples() const;
    std::vector<ReceivedSegment> Segments() const;
    // Samples answered S_OK, recorded or only counted.
    long Received() const;
    int EndOfStreamCount() const;
    int BeginFlushCount() const;
    int EndFlushCount() const;
    // Samples that arrived while the pin was flushing: answered S_FALSE and
    // not kept, as a renderer drops them.
    int ArrivalsWhileFlushing() const;
    void ClearRecords();

    // Whether the sink holds a sample (holdsLastSample); LetGo releases it.
    bool Holds() const { return m_held.load() != nullptr; }
    void LetGo();

private:
    HRESULT Record(IMediaSample* sample);
    void Hold(IMediaSample* sample);

    TestSink* m_sink;  // the owner, which outlives its pin
    const TestSinkOptions& m_options;
    mutable CCritSec m_recordLock;  // apart from the filter lock: streaming threads record here
    std::vector<ReceivedSample> m_samples;
    std::vector<ReceivedSegment> m_segments;
    // Counted without a lock when only counting: one thread pushes, and the
    // count must cost what a renderer's bookkeeping does.
    long m_received = 0;
    int m_endOfStreams = 0;
    int m_beginFlushes = 0;
    int m_endFlushes = 0;
    int m_arrivalsWhileFlushing = 0;
    std::atomic<IMediaSample*> m_held{nullptr};
};

}  // namespace qxtest
