/*
 * Fills two combo boxes with the languages the system can name and, on OK, carries the choices
 * back to the property page. The dialog procedure gets the page pointer with WM_INITDIALOG and
 * keeps it in the window's user data, where later commands find it. Entries carry their LCID as
 * item data, and choices are compared by that number, not by text. A change ends in SetDirty, so
 * it reaches the tracks through the page's OnApplyChanges.
 */
#include "ui/TrackLanguageDialog.h"
#include "catalogue/LanguageLookup.h"
#include "resources/resource.h"
#include "ui/ControlText.h"
#include "ui/SwitcherPropertyPage.h"

namespace {

// The primary languages with neutral sublanguage and default sort order.
constexpr LCID FIRST_LANGUAGE = 1;
// A primary language takes the low ten bits of an LCID, so 1023 (0x3ff) is the highest.
constexpr LCID LAST_LANGUAGE = 1023;

CSwitcherPropertyPage* PageOf(HWND dialog)
{
    return reinterpret_cast<CSwitcherPropertyPage*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

HWND PageList(CSwitcherPropertyPage* page)
{
    return GetDlgItem(page->Dialog(), IDC_TRACK_LIST);
}

// Appending at -1 never sorts, whatever the box's style says, so an entry
// has the same position in both boxes.
LRESULT AppendEntry(HWND box, const char* text, LCID lcid)
{
    LRESULT position = SendMessageA(box, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    if (position >= 0)
        SendMessageA(box, CB_SETITEMDATA, static_cast<WPARAM>(position), static_cast<LPARAM>(lcid));
    return position;
}

// Gives 0 when no line is selected, which leaves the track box on "(None)".
LCID SelectedLineLcid(HWND list)
{
    LRESULT line = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (line < 0)
        return 0;
    return static_cast<LCID>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
}

INT_PTR OnInitDialog(HWND dialog, CSwitcherPropertyPage* page)
{
    HWND defaultBox = GetDlgItem(dialog, IDC_DEFAULT_LANGUAGE);
    HWND trackBox = GetDlgItem(dialog, IDC_TRACK_LANGUAGE);
    LCID trackLcid = SelectedLineLcid(PageList(page));
    LCID defaultLcid = page->m_lcidDefault;
    // Position 0 is the "(None)" or "(Default)" entry and stays chosen if the loop finds no match.
    LRESULT trackPosition = 0;
    LRESULT defaultPosition = 0;

    AppendEntry(defaultBox, "(Default)", 0);
    AppendEntry(trackBox, "(None)", 0);
    char name[TRACK_TEXT_CHARS];
    for (LCID lcid = FIRST_LANGUAGE; lcid <= LAST_LANGUAGE; lcid++) {
        // The system code page, in which the page looks the chosen name up.
        if (LocaleText(lcid, LOCALE_SLANGUAGE, name, TRACK_TEXT_CHARS) == 0)
            continue;
        LRESULT inDefaultBox = AppendEntry(defaultBox, name, lcid);
        LRESULT inTrackBox = AppendEntry(trackBox, name, lcid);
        // LOWORD drops the sort order above bit 15: 0x00010007 is matched as 7.
        if (lcid == LOWORD(trackLcid) && inTrackBox >= 0)
            trackPosition = inTrackBox;
        if (lcid == LOWORD(defaultLcid) && inDefaultBox >= 0)
            defaultPosition = inDefaultBox;
    }
    SendMessageA(defaultBox, CB_SETCURSEL, static_cast<WPARAM>(defaultPosition), 0);
    SendMessageA(trackBox, CB_SETCURSEL, static_cast<WPARAM>(trackPosition), 0);
    // FALSE keeps the dialog manager from moving the focus to OK.
    SetFocus(trackBox);
    return FALSE;
}

// The chosen language replaces the selected line in place, selection and all.
void ApplyTrackLanguage(HWND dialog, CSwitcherPropertyPage* page)
{
    HWND trackBox = GetDlgItem(dialog, IDC_TRACK_LANGUAGE);
    HWND list = PageList(page);
    LRESULT entry = SendMessageA(trackBox, CB_GETCURSEL, 0, 0);
    LRESULT line = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // Entry 0 is "(None)": choosing it leaves the line as it is, just like no choice (-1).
    if (entry <= 0 || line < 0)
        return;
    LCID lcid = static_cast<LCID>(SendMessageA(trackBox, CB_GETITEMDATA, static_cast<WPARAM>(entry), 0));
    // An unchanged language must not replace the line, whose text may be a track name rather than
    // a language name.
    if (static_cast<LCID>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(line), 0)) == lcid)
        return;
    char name[TRACK_TEXT_CHARS];
    ReadComboEntry(trackBox, static_cast<LONG>(entry), name);
    // Deleting takes the line's item data and selection along, so both are set again below. The
    // new text must go in at the same index, because OnApplyChanges takes line i for track i.
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(line), 0);
    LRESULT inserted = SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(name));
    if (inserted >= 0) {
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(inserted), static_cast<LPARAM>(lcid));
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(inserted), 0);
    }
    page->SetDirty();
}

void ApplyDefaultLanguage(HWND dialog, CSwitcherPropertyPage* page)
{
    HWND defaultBox = GetDlgItem(dialog, IDC_DEFAULT_LANGUAGE);
    LRESULT entry = SendMessageA(defaultBox, CB_GETCURSEL, 0, 0);
    // Unlike in the track box, entry 0 counts here: "(Default)" carries LCID 0 and resets
    // m_lcidDefault.
    if (entry < 0)
        return;
    LCID lcid = static_cast<LCID>(SendMessageA(defaultBox, CB_GETITEMDATA, static_cast<WPARAM>(entry), 0));
    if (lcid == page->m_lcidDefault)
        return;
    page->m_lcidDefault = lcid;
    page->SetDirty();
}

}  // namespace

INT_PTR CALLBACK TrackLanguageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Pointer-sized user data: the page pointer survives in the 64-bit module.
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        CSwitcherPropertyPage* page = reinterpret_cast<CSwitcherPropertyPage*>(lParam);
        return page ? OnInitDialog(dialog, page) : TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;

    CSwitcherPropertyPage* page = PageOf(dialog);
    switch (LOWORD(wParam)) {
    case IDOK:
        if (page) {
            ApplyTrackLanguage(dialog, page);
            ApplyDefaultLanguage(dialog, page);
        }
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    // Other controls need no handling, since both boxes are read only on OK.
    default:
        return TRUE;
    }
}
