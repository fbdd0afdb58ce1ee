#include "filter/SwitcherFilter.h"
#include "filter/SwitcherInputPin.h"

// Runs on every input's streaming thread. The refusal path takes no lock and does
// not touch the sample: the active input only changes while the graph is stopped.
HRESULT CSwitcherFilter::GateReceive(CSwitcherInputPin* pin, IMediaSample* sample)
{
    CSwitcherInputPin* active = m_pActiveInput.load(std::memory_order_acquire);
    if (pin == m_pFirstInput && m_bPrimePending.load(std::memory_order_relaxed) &&
        active == m_pMuteInput.load(std::memory_order_relaxed)) {
        if (!sample)
            return E_POINTER;
        // One byte at time zero lets the renderer start its clock while nothing plays.
        REFERENCE_TIME start = 0, stop = 1;
        sample->SetTime(&start, &stop);
        sample->SetActualDataLength(1);
        m_bPrimePending.store(FALSE, std::memory_order_relaxed);
        return ReceiveAsFirstInput(sample);
    }
    if (pin == active)
        return ReceiveAsFirstInput(sample);
    return E_NOINTERFACE;
}

// Accepted samples go through the first input's receive path, so that its
// streaming state and allocator govern every track.
HRESULT CSwitcherFilter::ReceiveAsFirstInput(IMediaSample* sample)
{
    return m_pFirstInput->CTransInPlaceInputPin::Receive(sample);
}

HRESULT CSwitcherFilter::Transform(IMediaSample* sample)
{
    // A plain read first: the flag is set once per switch, read on every sample.
    if (!m_bTypeChangePending.load(std::memory_order_relaxed) ||
        !m_bTypeChangePending.exchange(FALSE, std::memory_order_relaxed))
        return S_OK;
    // The mute input has no connection; the priming sample it lets through is the
    // first input's data, so that input's type describes it.
    CSwitcherInputPin* active = m_pActiveInput.load(std::memory_order_relaxed);
    CSwitcherInputPin* typed = active && active->IsConnected() ? active : m_pFirstInput;
    if (!typed || !typed->IsConnected())
        return S_OK;
    // Read the type without the pin lock: that is the filter lock, which Stop
    // holds while it waits for the receive lock held here. Connections change
    // only while the graph is stopped, so the type is stable now.
    CMediaType mt;
    HRESULT hr = mt.Set(typed->CurrentMediaType());
    if (FAILED(hr))
        return hr;
    return sample->SetMediaType(&mt);
}

// Upstream streams end at their own pace: a splitter that streams each track on a
// thread of its own runs refused tracks to their end long before the active one.
// The renderer hears of the end when the track it plays ends, or, while the mute
// input is active, once every connected track has ended.
HRESULT CSwitcherFilter::OnInputEnded(CSwitcherInputPin* pin)
{
    CSwitcherInputPin* active = m_pActiveInput.load(std::memory_order_acquire);
    if (pin != active) {
        if (active && active->IsConnected())
            return S_OK;
        if (m_pFirstInput->IsConnected() && !m_pFirstInput->m_bEnded.load())
            return S_OK;
        for (CSwitcherInputPin* extra : m_ExtraInputs) {
            if (extra->IsConnected() && !extra->m_bEnded.load())
                return S_OK;
        }
    }
    return EndOfStream();
}

// A flush empties the renderer: a track's end is to come again, and while no
// track plays the renderer needs a priming sample again to finish a pause.
void CSwitcherFilter::OnInputFlushed(CSwitcherInputPin* pin)
{
    pin->m_bEnded.store(false);
    CSwitcherInputPin* mute = MuteInput();
    if (mute && m_pActiveInput.load() == mute)
        m_bPrimePending.store(TRUE);
}

// The free input stands for "no track" once the graph has streamed. It is
// whichever input is free now: an input that was free at the first start and
// has been connected since is a track like any other.
CSwitcherInputPin* CSwitcherFilter::MuteInput() const
{
    if (!m_bStreamingStarted)
        return nullptr;
    CSwitcherInputPin* last = m_ExtraInputs.GetTail();
    return last && !last->IsConnected() ? last : nullptr;
}

HRESULT CSwitcherFilter::StartStreaming()
{
    m_pFirstInput->m_bEnded.store(false);
    for (CSwitcherInputPin* extra : m_ExtraInputs)
        extra->m_bEnded.store(false);

    m_bStreamingStarted = TRUE;
    // Connections change only while stopped, so the gate's copy holds until the next start.
    m_pMuteInput.store(MuteInput(), std::memory_order_relaxed);
    // Whenever a start finds no track to play, the renderer needs its one sample:
    // a default beyond the tracks, or a switch to the mute input, which restarts
    // the graph through here.
    CSwitcherInputPin* active = m_pActiveInput.load(std::memory_order_relaxed);
    m_bPrimePending.store(active && active == m_pMuteInput.load(std::memory_order_relaxed) ? TRUE : FALSE,
                          std::memory_order_relaxed);
    return S_OK;
}

HRESULT CSwitcherFilter::CompleteConnect(PIN_DIRECTION dir, IPin* receivePin)
{
    if (dir == PINDIR_OUTPUT)
        m_bTypeChangePending.store(TRUE, std::memory_order_relaxed);
    return CTransInPlaceFilter::CompleteConnect(dir, receivePin);
}
