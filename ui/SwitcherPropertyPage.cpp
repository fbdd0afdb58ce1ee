#include "ui/SwitcherPropertyPage.h"
#include "catalogue/LanguageLookup.h"
#include "resources/resource.h"
#include "ui/ControlText.h"
#include "ui/TrackLanguageDialog.h"
#include <cstring>

namespace {

// No filter has more tracks; a control that never stops answering must not
// keep the page filling its list.
constexpr LONG MAX_TRACK_LINES = 1001;

// Whether the text is the display name of the language, as a track named
// "0x..." shows it (first letter made upper case) or as the track language
// dialog offers it. LCID 0 is no language, though the system would name the
// user's language for it.
bool ShowsLanguageName(const char* text, LCID lcid)
{
    char shown[TRACK_TEXT_CHARS];
    if (lcid == 0 || LocaleText(lcid, LOCALE_SLANGUAGE, shown, TRACK_TEXT_CHARS) == 0)
        return false;
    // Byte for byte: lstrcmpA compares linguistically.
    if (strcmp(text, shown) == 0)
        return true;
    if (!IsCharLowerA(shown[0]))
        return false;
    CharUpperBuffA(shown, 1);
    return strcmp(text, shown) == 0;
}

// The LCID Apply writes for a line. A line that still shows the name of its
// track's own LCID keeps that LCID: the lookup of a display name gives only
// its primary language, and for some script and regional variants another
// language or none. Any other line, one the dialog gave a new language
// among them, writes the language it carries.
LCID LanguageToWrite(ISwitcherControl* control, LONG line, const char* text, LCID carried)
{
    LCID own = 0;
    if (control->GetTrackLCID(line, &own) == S_OK && ShowsLanguageName(text, own))
        return own;
    return carried;
}

}  // namespace

CUnknown* CSwitcherPropertyPage::CreateInstance(LPUNKNOWN owner, HRESULT* phr)
{
    CSwitcherPropertyPage* page = new (std::nothrow) CSwitcherPropertyPage(owner);
    if (!page && phr)
        *phr = E_OUTOFMEMORY;
    return page;
}

CSwitcherPropertyPage::CSwitcherPropertyPage(LPUNKNOWN owner)
    : CBasePropertyPage(nullptr, owner, IDD_SWITCHER_PAGE, IDS_PAGE_TITLE)
{
}

HRESULT CSwitcherPropertyPage::OnConnect(IUnknown* object)
{
    ISwitcherControl* control = nullptr;
    if (FAILED(object->QueryInterface(IID_ISwitcherControl, reinterpret_cast<void**>(&control))) || !control)
        return E_NOINTERFACE;
    // A frame that hands over a new object without disconnecting first.
    if (m_pControl)
        m_pControl->Release();
    m_pControl = control;
    return S_OK;
}

HRESULT CSwitcherPropertyPage::OnDisconnect()
{
    if (!m_pControl)
        return E_UNEXPECTED;
    ISwitcherControl* control = m_pControl;
    m_pControl = nullptr;
    control->Release();
    return S_OK;
}

HRESULT CSwitcherPropertyPage::OnActivate()
{
    m_lcidDefault = 0;
    HWND list = GetDlgItem(m_Dlg, IDC_TRACK_LIST);
    if (!m_pControl || !list)
        return S_OK;

    LONG defaultNumber = 0;
    m_pControl->GetDefaultTrack(&defaultNumber);
    char name[TRACK_TEXT_CHARS];
    for (LONG i = 0; i < MAX_TRACK_LINES && m_pControl->GetTrackName(i, name) == S_OK; i++) {
        name[TRACK_TEXT_CHARS - 1] = '\0';
        LCID lcid = LanguageToLcid(name);
        // Appending at -1 never sorts, whatever the list's style says.
        LRESULT line = SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
        if (line >= 0)
            SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(lcid));
        if (i + 1 == defaultNumber)
            m_lcidDefault = lcid;
    }
    SelectActiveLine();
    return S_OK;
}

void CSwitcherPropertyPage::SelectActiveLine()
{
    // Selecting from code sends no LBN_SELCHANGE, so this never switches again.
    LONG active = m_pControl->GetActiveTrack();
    SendDlgItemMessageA(m_Dlg, IDC_TRACK_LIST, LB_SETCURSEL, static_cast<WPARAM>(active), 0);
}

HRESULT CSwitcherPropertyPage::OnApplyChanges()
{
    if (IsPageDirty() != S_OK)
        return S_OK;
    // Edits made before a deactivation went with the dialog.
    HWND list = m_Dlg ? GetDlgItem(m_Dlg, IDC_TRACK_LIST) : nullptr;
    if (!list || !m_pControl)
        return S_OK;
    LRESULT lines = SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (lines <= 0)
        return S_OK;

    char name[TRACK_TEXT_CHARS];
    for (LONG i = 0; i < static_cast<LONG>(lines); i++) {
        ReadListLine(list, i, name);
        LCID lcid = static_cast<LCID>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        LCID written = LanguageToWrite(m_pControl, i, name, lcid);
        m_pControl->SetTrackName(i, name);
        m_pControl->SetTrackLCID(i, written);
        // The default audio language is matched as the page and the dialog show it.
        if (lcid == m_lcidDefault)
            m_pControl->SetDefaultTrack(i + 1);
    }
    return S_OK;
}

INT_PTR CSwitcherPropertyPage::OnReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message != WM_COMMAND)
        return CBasePropertyPage::OnReceiveMessage(hwnd, message, wParam, lParam);

    if (LOWORD(wParam) == IDC_SWITCH_TRACK) {
        if (m_pControl) {
            m_pControl->NextTrack();
            SelectActiveLine();
        }
    } else if (HIWORD(wParam) == LBN_SELCHANGE) {
        LRESULT line = SendDlgItemMessageA(m_Dlg, IDC_TRACK_LIST, LB_GETCURSEL, 0, 0);
        if (m_pControl && line >= 0)
            m_pControl->SelectTrack(static_cast<LONG>(line));
    } else if (LOWORD(wParam) == IDC_EDIT_LANGUAGE) {
        HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
        DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_TRACK_LANGUAGE), m_Dlg, TrackLanguageDlgProc,
                        reinterpret_cast<LPARAM>(this));
    }
    return TRUE;
}

void CSwitcherPropertyPage::SetDirty()
{
    m_bDirty = TRUE;
    if (m_pPageSite)
        m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}
