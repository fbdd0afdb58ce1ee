#pragma once
#include "BaseFilter.h"
#include "CopyInputPin.h"
#include "CopyOutputPin.h"
#include "GenericList.h"
#include "PosPassThru.h"
#include <atomic>

// A filter with many inputs and one output: a sample an input takes is
// copied into a buffer of the output's and delivered. The kit keeps the
// inputs in a list of its own and walks it, never the virtual GetPin, so a
// derived class's pin enumeration (which may do work) stays out of Stop,
// Pause and Run. Stream events go downstream once: a flush begins with the
// first input that flushes and ends with the last; of the segments, only the
// active input's passes (the others' upstreams are positioned on their own).
//
// Locks, in order: m_csFilter (the filter's and every pin's), then
// m_csReceive (held while a sample or an end of stream goes through); the
// streaming threads take only m_csReceive.
class CMultiInputCopyFilter : public CBaseFilter, public CSeekingInput {
public:
    CMultiInputCopyFilter(LPCWSTR name, LPUNKNOWN outer, REFCLSID clsid);
    ~CMultiInputCopyFilter() override;  // deletes every pin

    int GetPinCount() override { return m_Inputs.GetCount() + (m_pOutput ? 1 : 0); }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;

    // Hooks, each told which input. Admit runs first, before the input's own
    // checks and without a lock: a refusal there costs the upstream nothing
    // and its answer is the upstream's. The ticket goes with the copy.
    virtual HRESULT AdmitSample(CCopyInputPin*, int* ticket)
    {
        *ticket = 0;
        return S_OK;
    }
    // On the copy, before it goes downstream; S_FALSE drops it.
    virtual HRESULT Transform(CCopyInputPin*, IMediaSample*, int) { return S_OK; }
    virtual HRESULT EndOfStreamFrom(CCopyInputPin*) { return DeliverEndOfStream(); }
    // An input's flush has ended; the downstream one may still go on.
    virtual void InputFlushed(CCopyInputPin*) {}
    virtual void InputConnected(CCopyInputPin*) {}
    virtual void OutputConnected() {}
    virtual HRESULT StartStreaming() { return S_OK; }
    virtual HRESULT StopStreaming() { return S_OK; }
    // The input that plays: seeking goes to its upstream (a position set, to
    // the first input's too) and its segment goes downstream. The first input
    // unless a derived class says otherwise.
    virtual CCopyInputPin* ActiveInput() { return FirstInput(); }

    // Called by the inputs.
    HRESULT ReceiveFrom(CCopyInputPin* from, IMediaSample* sample, int ticket);
    HRESULT BeginFlushFrom(CCopyInputPin* from);
    HRESULT EndFlushFrom(CCopyInputPin* from);
    HRESULT NewSegmentFrom(CCopyInputPin* from, REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
    bool OutputFlushing() const { return m_bOutputFlushing.load(std::memory_order_relaxed); }

    // Appends an input, which the filter then owns; under the filter lock.
    bool AddInput(CCopyInputPin* pin);
    int InputCount() const { return m_Inputs.GetCount(); }
    CCopyInputPin* Input(int i) const { return m_Inputs.Get(i); }
    CCopyInputPin* FirstInput() const { return m_Inputs.GetHead(); }
    CCopyInputPin* LastInput() const { return m_Inputs.GetTail(); }
    bool AnyInputConnected() const;
    // Takes the output, which the filter then owns.
    void SetOutput(CCopyOutputPin* pin) { m_pOutput = pin; }
    CCopyOutputPin* Output() const { return m_pOutput; }
    HRESULT DeliverEndOfStream();

    IPin* SeekingInputPin() override;
    // The first input, when another one plays: a position set through the
    // output reaches its upstream too.
    IPin* AlsoPositionedInputPin() override;

    // Asks the graph to connect a pin again, with the given type where it can.
    HRESULT ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* pmt);

    CCritSec m_csFilter;
    CCritSec m_csReceive;

private:
    IMediaSample* Copy(CCopyInputPin* from, IMediaSample* source);
    // A flush needs both ends connected.
    bool FlushPasses(CCopyInputPin* from) const;
    // Which upstream filters still stream, asked before Stop takes the filter
    // lock: another filter's GetState may wait for a thread that waits for us.
    void AskUpstreamStates();

    CGenericList<CCopyInputPin> m_Inputs;
    CCopyOutputPin* m_pOutput = nullptr;
    bool m_bEOSDelivered = false;
    std::atomic<bool> m_bOutputFlushing{false};
    // Set while Stop takes the output's buffers away: a copy that then finds
    // none was stopped, not failed.
    std::atomic<bool> m_bStopping{false};
};
