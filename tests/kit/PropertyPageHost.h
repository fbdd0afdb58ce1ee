#pragma once
#include "tests/kit/ComRef.h"
#include "tests/kit/DialogAnswerer.h"
#include "tests/kit/RecordingPageSite.h"
#include <ocidl.h>
#include <string>
#include <vector>

namespace qxtest {

extern const CLSID kClsidSwitcherPage;

// The switcher's property page from the module under test, driven through
// IPropertyPage as a property frame drives it: a site, one object, and the
// page's dialog activated inside a window of the host's own.
class PropertyPageHost {
public:
    PropertyPageHost() = default;
    ~PropertyPageHost();
    PropertyPageHost(const PropertyPageHost&) = delete;
    PropertyPageHost& operator=(const PropertyPageHost&) = delete;

    // The page from the module's class factory.
    HRESULT Create();
    // SetPageSite with the recording site, then SetObjects with the object.
    HRESULT Connect(IUnknown* object);
    HRESULT Activate();

    IPropertyPage* Page() const { return m_page.Get(); }
    RecordingPageSite* Site() const { return m_site.Get(); }
    HWND Frame() const { return m_frame; }
    HWND PageDialog() const;
    HWND TrackList() const;

    std::vector<std::string> Lines() const;
    std::vector<LCID> LineLcids() const;
    int SelectedLine() const;
    // Selects a line as the user does, with the keyboard, so that the list
    // itself notifies the page.
    void ChooseLine(int line);

    // Presses one of the page's buttons; returns once the page has handled it.
    void Press(int id);
    // Presses "Edit ..." and lets the action answer the track language
    // dialog; false when the dialog did not appear.
    bool EditLanguages(const DialogAnswerer::Action& action);

    // Hands the host's reference to the page over as it is, active and
    // connected; the host keeps its window and its site.
    ComRef<IPropertyPage> Abandon();

    // Deactivates the page if it is active, disconnects it and drops the
    // host's reference; returns what that last Release reported.
    ULONG Close();

private:
    ComRef<IPropertyPage> m_page;
    ComRef<RecordingPageSite> m_site;
    HWND m_frame = nullptr;
    bool m_active = false;
};

// The entries of a combo box: texts and item data in list order.
std::vector<std::string> ComboTexts(HWND combo);
std::vector<LCID> ComboLcids(HWND combo);
// Selects the entry whose item data is the LCID; false when there is none.
bool ChooseComboLcid(HWND combo, LCID lcid);
// The selected entry's item data; 0xDEADBEEF when no entry is selected.
LCID SelectedComboLcid(HWND combo);

// What the system calls a language (LOCALE_SLANGUAGE), the text the page and
// its dialog show for it; empty where the system has no name.
std::string LanguageName(LCID lcid);

}  // namespace qxtest
