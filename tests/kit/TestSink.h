#pragma once
#include "BaseFilter.h"
#include "PosPassThru.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/TestSinkPin.h"
#include <atomic>
#include <functional>
#include <memory>

namespace qxtest {

// Types a sink takes: PCM audio of any layout (the default), anything at all,
// or exactly one type.
TypeFilter AcceptsPcm();
TypeFilter AcceptsAnything();
TypeFilter AcceptsExactly(const AM_MEDIA_TYPE& type);

struct TestSinkOptions {
    enum class Samples {
        // Kept with data, times, flags and attached type, in order.
        Record,
        // The base pin's streaming check and reading of the sample's
        // properties, as every base-class renderer does, then counted: the
        // reference that a filter's cost is measured against.
        Count,
        // Answered `refusal` whatever the state, as the switcher answers the
        // samples of a track that is not playing.
        Refuse,
    };
    TypeFilter accepts = AcceptsPcm();
    Samples samples = Samples::Record;
    HRESULT refusal = E_NOINTERFACE;
    // Keeps the last sample it took, buffer and all, until LetGo.
    bool holdsLastSample = false;
    // Refuses every allocator but the one it offers (it always offers one).
    bool takesOnlyItsOwnAllocator = false;
    // Behaves towards the graph as a renderer: it reports EC_COMPLETE once
    // its stream has ended while it runs, passes IMediaSeeking and
    // IMediaPosition upstream, and its pause completes, as a renderer's, once
    // a sample or the end of the stream has come since the pause began or
    // since the last flush. It has no clock and never holds a sample back.
    bool renderer = false;
    // At end of stream, on the thread that delivers it, asks the upstream
    // pin's seeking for the stop position, as Wine's renderers do; the hook
    // runs first, so that a test can make another thread act meanwhile.
    bool readsStopAtEnd = false;
    std::function<void()> beforeReadingStop;
};

// The configurations tests use most.
TestSinkOptions ActsAsRenderer(TypeFilter accepts = AcceptsPcm());
TestSinkOptions RefusesEverySample(HRESULT refusal = E_NOINTERFACE);
TestSinkOptions CountsOnly();

// A filter with one input pin "In" and no outputs, which is what its options
// make it: a recorder of what arrives, a counting null sink, a refusing sink,
// a renderer stand-in at the end of a real graph. Like a renderer it offers
// its own allocator.
class TestSink : public CBaseFilter, public IAMFilterMiscFlags {
public:
    static ComRef<TestSink> Create(const TestSinkOptions& options = {});
    static ComRef<TestSink> Create(TypeFilter accepts);
    ~TestSink() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    // A renderer's pause: VFW_S_STATE_INTERMEDIATE until a sample has come within the wait.
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;
    // IAMFilterMiscFlags, answered by a renderer: the graph waits for its EC_COMPLETE.
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    TestSinkPin* Input() const { return m_pin.get(); }
    ComRef<IPin> InputRef() const;

    std::vector<ReceivedSample> Samples() const { return m_pin->Samples(); }
    std::vector<ReceivedSegment> Segments() const { return m_pin->Segments(); }
    long Received() const { return m_pin->Received(); }
    int EndOfStreamCount() const { return m_pin->EndOfStreamCount(); }
    int BeginFlushCount() const { return m_pin->BeginFlushCount(); }
    int EndFlushCount() const { return m_pin->EndFlushCount(); }
    int ArrivalsWhileFlushing() const { return m_pin->ArrivalsWhileFlushing(); }
    void ClearRecords() { m_pin->ClearRecords(); }
    // How often EC_COMPLETE went to the graph.
    int CompletionsSent() const;
    // What GetStopPosition on the upstream pin's seeking answered last (readsStopAtEnd).
    HRESULT StopPositionResult() const { return m_stopResult.load(); }

private:
    friend class TestSinkPin;

    explicit TestSink(const TestSinkOptions& options);
    // From the pin, on streaming threads.
    void SampleTaken();
    void StreamEnded(IPin* upstream);
    void Flushed();

    void ReadStopPosition(IPin* upstream);
    void SendCompletion();

    CCritSec m_lock;
    TestSinkOptions m_options;
    std::unique_ptr<TestSinkPin> m_pin;
    std::unique_ptr<CPosPassThru> m_seeking;
    mutable CCritSec m_completionLock;  // taken on streaming threads too; never around a call out
    bool m_endPending = false;  // the stream ended before the filter ran
    bool m_completed = false;   // EC_COMPLETE sent for this run or segment
    int m_completionsSent = 0;
    HANDLE m_prerolled = nullptr;  // set while nothing holds a pause back
    std::atomic<HRESULT> m_stopResult{E_UNEXPECTED};
};

}  // namespace qxtest
