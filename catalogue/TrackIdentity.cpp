#include "catalogue/TrackCatalogue.h"
#include "filter/SwitcherFilter.h"
#include "filter/SwitcherInputPin.h"
#include <mmreg.h>

// Which of the file's audio streams feeds an input, told by what its upstream
// pin says of it: the format of the connection against the streams' formats,
// and the stream name that a splitter's pin may report (Windows' AVI
// splitter reads it from "strn" through the pin's IPropertyBag "name"). Pin
// names and ids are not used: Wine's splitter numbers its pins "Stream 00"...
// in an order that is not the file's.

namespace {

UpstreamStreamFacts ConnectionFacts(const CMediaType& mt)
{
    UpstreamStreamFacts facts;
    if (mt.formattype != FORMAT_WaveFormatEx || mt.cbFormat < sizeof(PCMWAVEFORMAT) || !mt.pbFormat)
        return facts;
    const WAVEFORMATEX* wave = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    facts.formatTag = wave->wFormatTag;
    facts.channels = wave->nChannels;
    facts.sampleRate = wave->nSamplesPerSec;
    facts.bitsPerSample = wave->wBitsPerSample;
    return facts;
}

// The stream name the upstream pin reports, into a buffer of TEXT_CHARS; false when none.
bool UpstreamStreamName(IPin* upstream, WCHAR* name)
{
    IPropertyBag* bag = nullptr;
    if (!upstream || FAILED(upstream->QueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&bag))) || !bag)
        return false;
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    HRESULT hr = bag->Read(L"name", &value, nullptr);
    bag->Release();
    bool found = SUCCEEDED(hr) && V_VT(&value) == VT_BSTR && V_BSTR(&value) && V_BSTR(&value)[0];
    if (found)
        lstrcpynW(name, V_BSTR(&value), TEXT_CHARS);
    VariantClear(&value);
    return found;
}

}  // namespace

void CTrackCatalogue::IdentifyTrack(CSwitcherInputPin* pin, IPin* upstream)
{
    if (!pin)
        return;
    ForgetTrack(pin);
    UpstreamStreamFacts facts = ConnectionFacts(pin->CurrentMediaType());
    WCHAR reported[TEXT_CHARS];
    if (UpstreamStreamName(upstream, reported)) {
        // The first free stream of that name: equal names are told apart by format or order.
        for (int number = 1; number <= m_AudioStreams.Count() && facts.namedOrdinal == 0; ++number) {
            WCHAR own[TEXT_CHARS];
            if (!m_AudioStreams.Taken(number) && StreamNameOfTrack(number, own) && lstrcmpW(own, reported) == 0)
                facts.namedOrdinal = number;
        }
    }
    int32_t displaced = 0;
    const int32_t number = m_AudioStreams.Claim(facts, &displaced);
    if (number <= 0)
        return;
    // The input that held this number (by position only, then displaced, or
    // disconnected and keeping its place) gives it up; a displaced one,
    // still connected, claims a stream anew.
    CSwitcherInputPin* holder = nullptr;
    for (int i = 0; i < m_nTracksInOrder; ++i) {
        if (m_apTrackOrder[i]->m_iTrackNumber == number) {
            holder = m_apTrackOrder[i];
            break;
        }
    }
    if (holder) {
        const bool reclaim = displaced != 0 && holder->m_bHoldsTrackNumber;
        holder->m_bHoldsTrackNumber = false;  // the number is this pin's now
        ForgetTrack(holder);
        if (reclaim)
            IdentifyTrack(holder, holder->GetConnected());
    }
    pin->m_iTrackNumber = number;
    pin->m_bHoldsTrackNumber = true;

    // Named now that its stream is known; the name given at the pin's creation held its place.
    char name[TEXT_CHARS];
    WCHAR wideName[TEXT_CHARS];
    pin->m_lcid = NameTrack(number - 1, name, wideName);
    pin->SetTrackNames(name, wideName);

    // In order of number, kept sorted by one insertion.
    int at = m_nTracksInOrder;
    if (at >= MAX_EXTRA_INPUTS + 1)
        return;
    while (at > 0 && m_apTrackOrder[at - 1]->m_iTrackNumber > number) {
        m_apTrackOrder[at] = m_apTrackOrder[at - 1];
        --at;
    }
    m_apTrackOrder[at] = pin;
    ++m_nTracksInOrder;
}

void CTrackCatalogue::LetTrackGo(CSwitcherInputPin* pin)
{
    if (!pin || !pin->m_bHoldsTrackNumber)
        return;
    m_AudioStreams.Release(pin->m_iTrackNumber);
    pin->m_bHoldsTrackNumber = false;
}

void CTrackCatalogue::ForgetTrack(CSwitcherInputPin* pin)
{
    if (!pin || pin->m_iTrackNumber == 0)
        return;
    LetTrackGo(pin);
    pin->m_iTrackNumber = 0;
    int kept = 0;
    for (int i = 0; i < m_nTracksInOrder; ++i) {
        if (m_apTrackOrder[i] != pin)
            m_apTrackOrder[kept++] = m_apTrackOrder[i];
    }
    m_nTracksInOrder = kept;
}
