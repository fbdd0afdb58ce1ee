#pragma once
#include "BaseFilter.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/FakeSwitcherControl.h"
#include <string>
#include <vector>

namespace qxtest {

// One property that a publisher writes into a media property bag.
struct PublishedTag {
    std::wstring name;
    std::wstring text;       // the value when type is VT_BSTR
    VARTYPE type = VT_BSTR;  // VT_BSTR, VT_I4, VT_BOOL, VT_NULL or VT_EMPTY
    LONG number = 0;         // the value for VT_I4; for VT_BOOL non-zero is true
};

PublishedTag TextTag(std::wstring name, std::wstring text);

struct TagPublisherOptions {
    bool posesAsSwitcher = false;  // answers the switcher's control interface
    bool saveFails = false;        // Save writes nothing and fails
};

// A filter without pins that publishes tags the way a splitter publishes the
// INFO chunk of its file: IPersistMediaPropertyBag::Save writes them, in
// order, into the bag it is given.
class TagPublisher : public CBaseFilter, public IPersistMediaPropertyBag {
public:
    static ComRef<TagPublisher> Create(std::vector<PublishedTag> tags, const TagPublisherOptions& options = {});

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    STDMETHODIMP GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }
    STDMETHODIMP InitNew() override { return S_OK; }
    STDMETHODIMP Load(IMediaPropertyBag*, IErrorLog*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IMediaPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;

    int SaveCalls() const { return m_saveCalls; }
    // Flags of the last Save: clear-dirty and save-all.
    BOOL LastClearDirty() const { return m_lastClearDirty; }
    BOOL LastSaveAll() const { return m_lastSaveAll; }

private:
    TagPublisher(std::vector<PublishedTag> tags, const TagPublisherOptions& options);

    CCritSec m_lock;
    std::vector<PublishedTag> m_tags;
    TagPublisherOptions m_options;
    FakeSwitcherControl m_fakeControl;
    volatile LONG m_saveCalls = 0;
    BOOL m_lastClearDirty = -1;
    BOOL m_lastSaveAll = -1;
};

}  // namespace qxtest
