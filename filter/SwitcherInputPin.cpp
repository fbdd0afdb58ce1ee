/*
 * Decides what may connect to a track's input, and keeps the track's ANSI name and pin name
 * together. A connection attempt enters ReceiveConnection, and the base class then asks
 * CheckMediaType about the format. BreakConnect ends the catalogue's hold on the pin.
 */
#include "filter/SwitcherInputPin.h"
#include "catalogue/AnsiText.h"

CSwitcherInputPin::CSwitcherInputPin(const char* trackName, CSwitcherFilter* filter, HRESULT* phr,
                                     LPCWSTR wideName, LCID lcid)
    : CCopyInputPin(nullptr, filter, phr, wideName), m_lcid(lcid), m_pSwitcher(filter)
{
    CopyAnsiText(m_szTrackName, trackName, TEXT_CHARS);
}

STDMETHODIMP CSwitcherInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* pmt)
{
    if (!connector || !pmt)
        return E_POINTER;
    PIN_INFO info = {};
    HRESULT hr = connector->QueryPinInfo(&info);
    if (FAILED(hr))
        return hr;
    // QueryPinInfo hands over a reference to the filter, so it is released here before either way
    // out.
    if (info.pFilter) {
        // Two switchers in a row would hide each other's tracks.
        ISwitcherControl* upstream = nullptr;
        hr = info.pFilter->QueryInterface(IID_ISwitcherControl, reinterpret_cast<void**>(&upstream));
        info.pFilter->Release();
        if (SUCCEEDED(hr) && upstream) {
            upstream->Release();
            return E_INVALIDARG;
        }
    }
    return CBasePin::ReceiveConnection(connector, pmt);
}

HRESULT CSwitcherInputPin::CheckMediaType(const CMediaType* pmt)
{
    // Any PCM layout: the format block is not examined, and inputs may differ.
    if (pmt && pmt->majortype == MEDIATYPE_Audio && pmt->subtype == MEDIASUBTYPE_PCM)
        return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CSwitcherInputPin::BreakConnect()
{
    // The base class also breaks a connection attempt that failed, so this can run for a pin
    // InputConnected never identified.
    m_pSwitcher->Catalogue().LetTrackGo(this);
    return CCopyInputPin::BreakConnect();
}

void CSwitcherInputPin::SetTrackNames(const char* name, LPCWSTR wideName)
{
    CopyAnsiText(m_szTrackName, name ? name : "", TEXT_CHARS);
    SetName(wideName ? wideName : L"");
}

void CSwitcherInputPin::SetTrackName(const char* name)
{
    if (!name)
        name = "";
    CopyAnsiText(m_szTrackName, name, TEXT_CHARS);
    WCHAR wide[TEXT_CHARS];
    // Converts the text already cut to the buffer, so both names end at the same place.
    if (MultiByteToWideChar(CP_ACP, 0, m_szTrackName, -1, wide, TEXT_CHARS) == 0)
        wide[0] = L'\0';
    SetName(wide);
}
