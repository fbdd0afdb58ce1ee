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
// through it to the filters before it. It has no clock and never waits: with
// the graph's clock removed, a file plays as fast as it can be read.
class CapturingRenderer : public CBaseFilter, public IAMFilterMiscFlags {
public:
    static ComRef<CapturingRenderer> Create(TypeFilter accepts);
    ~CapturingRenderer() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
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
    void SendCompletion();

    CCritSec m_lock;
    mutable CCritSec m_completionLock;  // taken on streaming threads too; never around a call out
    std::unique_ptr<Pin> m_pin;
    std::unique_ptr<CPosPassThru> m_seeking;
    bool m_endPending = false;  // the stream ended before the filter ran
    bool m_completed = false;   // EC_COMPLETE sent for this run or segment
    int m_completionsSent = 0;
};

}  // namespace qxtest
