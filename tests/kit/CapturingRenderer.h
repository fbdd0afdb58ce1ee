#pragma once
#include "BaseFilter.h"
#include "PosPassThru.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/RecordingSinkPin.h"
#include <memory>

namespace qxtest {

// A sink that takes an audio renderer's place at the end of a real graph. Its
// input pin "In" records what arrives, as the recording sink's does; unlike
// that sink it behaves towards the graph as a renderer: it reports EC_COMPLETE
// once its stream has ended while it runs, and it answers IMediaSeeking and
// IMediaPosition by passing them upstream, so that the graph's seeking goes
// through it to the filters before it. Its pause is complete, as a renderer's
// is, once a sample or the end of the stream has come since the pause began
// or since the last flush. It has no clock and never holds a sample back: with
// the graph's clock removed, a file plays as fast as it can be read, and a test
// may push samples to it from its own thread in any state but stopped.
class CapturingRenderer : public CBaseFilter, public IAMFilterMiscFlags {
public:
    static ComRef<CapturingRenderer> Create(TypeFilter accepts);
    ~CapturingRenderer() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    // Paused, VFW_S_STATE_INTERMEDIATE until a sample has come within the wait.
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;
    // IAMFilterMiscFlags: a renderer, whose EC_COMPLETE the graph waits for.
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    RecordingSinkPin* Input() const;
    ComRef<IPin> InputRef() const;
    // How often EC_COMPLETE went to the graph.
    int CompletionsSent() const;

private:
    class Pin;

    CapturingRenderer();
    void StreamEnded();
    void Flushed();
    void Prerolled();
    void SendCompletion();

    CCritSec m_lock;
    mutable CCritSec m_completionLock;  // taken on streaming threads too; never around a call out
    std::unique_ptr<Pin> m_pin;
    std::unique_ptr<CPosPassThru> m_seeking;
    bool m_endPending = false;  // the stream ended before the filter ran
    bool m_completed = false;   // EC_COMPLETE sent for this run or segment
    int m_completionsSent = 0;
    HANDLE m_prerolled = nullptr;  // set while nothing holds a pause back
};

}  // namespace qxtest
