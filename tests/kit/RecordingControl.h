#pragma once
#include "include/ISwitcherControl.h"
#include "tests/kit/ComRef.h"
#include <mutex>
#include <string>
#include <vector>

namespace qxtest {

struct FakeTrack {
    std::string name;
    LCID lcid = 0;
};

// A stand-in for the switcher behind its control interface, for the property
// page: it answers the track list, the default track and the active track as
// set up, switches by index like the filter, and records every call that
// changes something, e.g. "SetTrackName(1, German)", "SelectTrack(2)".
class RecordingControl : public ISwitcherControl {
public:
    static ComRef<RecordingControl> Create(std::vector<FakeTrack> tracks, LONG defaultNumber = 0, LONG active = 0);

    // QueryInterface for the control interface fails with this code instead.
    void RefuseControlInterface(HRESULT hr) { m_refusal = hr; }

    std::vector<std::string> Calls() const;
    // Only the Set... calls.
    std::vector<std::string> SetterCalls() const;
    void ClearCalls();
    LONG Active() const;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP NextTrack() override;
    STDMETHODIMP SelectTrack(LONG index) override;
    STDMETHODIMP GetTrackName(LONG index, char* name) override;
    STDMETHODIMP SetTrackName(LONG index, const char* name) override;
    STDMETHODIMP GetTrackLCID(LONG index, LCID* lcid) override;
    STDMETHODIMP SetTrackLCID(LONG index, LCID lcid) override;
    STDMETHODIMP GetDefaultTrack(LONG* number) override;
    STDMETHODIMP SetDefaultTrack(LONG number) override;
    STDMETHODIMP_(LONG) GetActiveTrack() override;
    STDMETHODIMP GetSourceProperty(WCHAR* name, BSTR* value) override;
    STDMETHODIMP GetSourceFileName(LPCWSTR* path) override;
    STDMETHODIMP get_AuthorName(BSTR* value) override;
    STDMETHODIMP get_Title(BSTR* value) override;
    STDMETHODIMP get_Rating(BSTR* value) override;
    STDMETHODIMP get_Description(BSTR* value) override;
    STDMETHODIMP get_Copyright(BSTR* value) override;
    STDMETHODIMP get_BaseURL(BSTR* value) override;
    STDMETHODIMP get_LogoURL(BSTR* value) override;
    STDMETHODIMP get_LogoIconURL(BSTR* value) override;
    STDMETHODIMP get_WatermarkURL(BSTR* value) override;
    STDMETHODIMP get_MoreInfoURL(BSTR* value) override;
    STDMETHODIMP get_MoreInfoBannerImage(BSTR* value) override;
    STDMETHODIMP get_MoreInfoBannerURL(BSTR* value) override;
    STDMETHODIMP get_MoreInfoText(BSTR* value) override;

private:
    RecordingControl(std::vector<FakeTrack> tracks, LONG defaultNumber, LONG active);
    virtual ~RecordingControl() = default;
    bool IsTrack(LONG index) const { return index >= 0 && index < static_cast<LONG>(m_tracks.size()); }
    void Record(std::string call);

    volatile LONG m_cRef = 1;
    HRESULT m_refusal = S_OK;
    mutable std::mutex m_lock;
    std::vector<FakeTrack> m_tracks;
    LONG m_defaultNumber;
    LONG m_active;
    std::vector<std::string> m_calls;
};

}  // namespace qxtest
