#pragma once
#include "tests/kit/ComRef.h"
#include <ocidl.h>
#include <vector>

namespace qxtest {

// The frame's side of a property page: records the status changes the page
// reports (PROPPAGESTATUS_DIRTY when it has edits for Apply).
class RecordingPageSite : public IPropertyPageSite {
public:
    static ComRef<RecordingPageSite> Create();

    std::vector<DWORD> StatusChanges() const { return m_statusChanges; }
    void ClearStatusChanges() { m_statusChanges.clear(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP OnStatusChange(DWORD flags) override;
    STDMETHODIMP GetLocaleID(LCID* lcid) override;
    STDMETHODIMP GetPageContainer(IUnknown** container) override;
    STDMETHODIMP TranslateAccelerator(MSG* msg) override;

private:
    RecordingPageSite() = default;
    virtual ~RecordingPageSite() = default;

    volatile LONG m_cRef = 1;
    std::vector<DWORD> m_statusChanges;  // the page calls on its own thread only
};

}  // namespace qxtest
