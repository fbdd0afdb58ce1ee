#pragma once
#include "filter/SwitcherFilter.h"

// One input per track: the pin name is the track name, m_lcid its language.
class CSwitcherInputPin : public CCopyInputPin {
public:
    CSwitcherInputPin(const char* trackName, CSwitcherFilter* filter, HRESULT* phr, LPCWSTR wideName, LCID lcid);

    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* pmt) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;

    // Renames the track: the pin name and its ANSI form, cut to fit the buffer.
    void SetTrackName(const char* name);

    // Zeroed whole: a reader racing a rename still finds a terminator in it.
    char m_szTrackName[TEXT_CHARS] = {};
    volatile LCID m_lcid;
    // This input's stream has ended since streaming started or it last flushed.
    std::atomic<bool> m_bEnded{false};
};
