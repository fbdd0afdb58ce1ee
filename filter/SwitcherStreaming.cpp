#include "filter/SwitcherFilter.h"
#include "filter/SwitcherInputPin.h"

// The kit's streaming hooks, answered through the gate. Each is told which
// input it is for; none borrows another input's path.

namespace {

CSwitcherInputPin* Track(CCopyInputPin* pin)
{
    return static_cast<CSwitcherInputPin*>(pin);
}

}  // namespace

// Runs on every input's streaming thread before anything else. The refusal
// takes no lock and does not touch the sample.
HRESULT CSwitcherFilter::AdmitSample(CCopyInputPin* pin, int* ticket)
{
    return m_Gate.Admit(Track(pin), m_pFirstInput, ticket);
}

// On the copy, never on the upstream's sample, which may be its own
// read-only buffer.
HRESULT CSwitcherFilter::Transform(CCopyInputPin*, IMediaSample* copy, int ticket)
{
    if (ticket == CSampleGate::kPrimingTicket) {
        // One byte at time zero lets the renderer start its clock while nothing plays.
        REFERENCE_TIME start = 0, stop = 1;
        copy->SetTime(&start, &stop);
        copy->SetActualDataLength(1);
    }
    if (!m_Gate.TakeTypeChange())
        return S_OK;
    // The mute input has no connection; the priming sample it lets through is the
    // first input's data, so that input's type describes it.
    CSwitcherInputPin* active = m_Gate.Active();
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
    return copy->SetMediaType(&mt);
}

// Upstream streams end at their own pace: a splitter that streams each track on a
// thread of its own runs refused tracks to their end long before the active one.
// The renderer hears of the end when the track it plays ends, or, while the mute
// input is active, once every connected track has ended.
HRESULT CSwitcherFilter::EndOfStreamFrom(CCopyInputPin* pin)
{
    Track(pin)->m_bEnded.store(true);
    CSwitcherInputPin* active = m_Gate.Active();
    if (Track(pin) != active) {
        if (active && active->IsConnected())
            return S_OK;
        for (int i = 0; i < InputCount(); i++) {
            CSwitcherInputPin* input = Track(Input(i));
            if (input->IsConnected() && !input->m_bEnded.load())
                return S_OK;
        }
    }
    return DeliverEndOfStream();
}

// A flush empties the renderer: a track's end is to come again, and while no
// track plays the renderer needs a priming sample again to finish a pause.
void CSwitcherFilter::InputFlushed(CCopyInputPin* pin)
{
    Track(pin)->m_bEnded.store(false);
    m_Gate.Flushed(MuteInput());
}

void CSwitcherFilter::InputConnected(CCopyInputPin* pin)
{
    // The input learns its file stream, and its name, before the free input is added.
    m_Catalogue.IdentifyTrack(Track(pin), pin->GetConnected());
    OnInputConnected();
}

void CSwitcherFilter::OutputConnected()
{
    m_Gate.AnnounceType();
}

// Seeking and the segment follow the track that plays; while none plays,
// the first input's upstream keeps the graph's position.
CCopyInputPin* CSwitcherFilter::ActiveInput()
{
    CSwitcherInputPin* active = m_Gate.Active();
    return active && active->IsConnected() ? active : m_pFirstInput;
}

// The free input stands for "no track" once the graph has streamed. It is
// whichever input is free now: an input that was free at the first start and
// has been connected since is a track like any other.
CSwitcherInputPin* CSwitcherFilter::MuteInput() const
{
    return m_Gate.StreamingStarted() ? FreeInput() : nullptr;
}

CSwitcherInputPin* CSwitcherFilter::FreeInput() const
{
    CSwitcherInputPin* last = m_nExtraInputs > 0 ? Track(LastInput()) : nullptr;
    return last && !last->IsConnected() ? last : nullptr;
}

HRESULT CSwitcherFilter::StartStreaming()
{
    for (int i = 0; i < InputCount(); i++)
        Track(Input(i))->m_bEnded.store(false);
    m_Gate.Start(FreeInput());
    return S_OK;
}
