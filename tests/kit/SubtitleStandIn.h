#pragma once
#include "BaseFilter.h"
#include "tests/kit/ComRef.h"
#include <dshow.h>
#include <vector>

namespace qxtest {

// The graph name under which the switcher looks for the subtitle filter.
extern const wchar_t kSubtitleFilterName[];

// What the stand-in was asked, in order of arrival.
struct SubtitleCall {
    enum Kind { Count, Info, Enable } kind;
    LONG index = 0;
    DWORD flags = 0;
};

// Stands for another maker's subtitle filter: no pins, and a stream-selection
// interface of its own with a chosen number of streams (or none at all, when
// the filter is made without it). Stream s reports the name "Subtitle s+1",
// group kSubtitleGroup, LCID 0x400 + s and, when enabled, flags 1; indexes
// past its streams are refused, with S_FALSE by Info and E_INVALIDARG by
// Enable, so that a test can tell its answers from the switcher's.
class SubtitleStandIn : public CBaseFilter, public IAMStreamSelect {
public:
    static constexpr DWORD kSubtitleGroup = 2;

    static ComRef<SubtitleStandIn> Create(int streams, bool offersStreamSelect = true);
    ~SubtitleStandIn() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    STDMETHODIMP Count(DWORD* count) override;
    STDMETHODIMP Info(LONG index, AM_MEDIA_TYPE** mediaType, DWORD* flags, LCID* lcid, DWORD* group, WCHAR** name,
                      IUnknown** object, IUnknown** unk) override;
    STDMETHODIMP Enable(LONG index, DWORD flags) override;

    std::vector<SubtitleCall> Calls() const;
    void ClearCalls();
    LONG EnabledStream() const;

private:
    SubtitleStandIn(int streams, bool offersStreamSelect);
    void Record(SubtitleCall::Kind kind, LONG index, DWORD flags);

    mutable CCritSec m_lock;
    int m_streams;
    bool m_bOffersStreamSelect;
    LONG m_enabled = 0;
    std::vector<SubtitleCall> m_calls;
};

}  // namespace qxtest
