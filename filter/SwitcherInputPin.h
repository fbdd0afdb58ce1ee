#pragma once
#include "filter/SwitcherFilter.h"

// One input per track: the pin name is the track name, m_lcid its language.
class CSwitcherInputPin : public CCopyInputPin {
public:
    CSwitcherInputPin(const char* trackName, CSwitcherFilter* filter, HRESULT* phr, LPCWSTR wideName, LCID lcid);

    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* pmt) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT BreakConnect() override;

    // Renames the track: the pin name and its ANSI form, cut to fit the buffer.
    void SetTrackName(const char* name);
    // Both forms as given, the wide one keeping what the ANSI one cannot hold.
    void SetTrackNames(const char* name, LPCWSTR wideName);

    // Zeroed whole: a reader racing a rename still finds a terminator in it.
    char m_szTrackName[TEXT_CHARS] = {};
    volatile LCID m_lcid;
    // This input's stream has ended since streaming started or it last flushed.
    std::atomic<bool> m_bEnded{false};
    // The file's audio stream feeding this input (1: the first), from its
    // connection on; 0 before. Kept after a disconnection, so that the track
    // order stands when the filter leaves the graph and offers to save, until
    // another input claims the number.
    int32_t m_iTrackNumber = 0;
    bool m_bHoldsTrackNumber = false;  // connected and holding m_iTrackNumber

private:
    CSwitcherFilter* m_pSwitcher;
};
