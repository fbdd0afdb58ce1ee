#include "tests/kit/PropertyPageHost.h"
#include "tests/kit/ModuleUnderTest.h"
#include <utility>

namespace qxtest {

const CLSID kClsidSwitcherPage = {0x4CC5CAE9, 0x9E6F, 0x436C, {0x89, 0x48, 0xF2, 0x02, 0xA9, 0x3E, 0x6E, 0xB6}};

namespace {

const wchar_t kFrameClass[] = L"QXSwitchTestPageFrame";

// The entries of a list box or a combo box, read with that control's
// messages: count, text length and text; count and item data.
struct EntryMessages {
    UINT count;
    UINT textLength;
    UINT text;
    UINT itemData;
};
const EntryMessages kListBox = {LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETITEMDATA};
const EntryMessages kComboBox = {CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETITEMDATA};

std::vector<std::string> EntryTexts(HWND control, const EntryMessages& messages)
{
    std::vector<std::string> texts;
    LRESULT count = SendMessageA(control, messages.count, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        char text[1024] = "";
        if (SendMessageA(control, messages.textLength, static_cast<WPARAM>(i), 0) < 1024)
            SendMessageA(control, messages.text, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

std::vector<LCID> EntryLcids(HWND control, const EntryMessages& messages)
{
    std::vector<LCID> lcids;
    LRESULT count = SendMessageA(control, messages.count, 0, 0);
    for (LRESULT i = 0; i < count; i++)
        lcids.push_back(static_cast<LCID>(SendMessageA(control, messages.itemData, static_cast<WPARAM>(i), 0)));
    return lcids;
}

void RegisterFrameClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW frameClass = {};
    frameClass.lpfnWndProc = DefWindowProcW;
    frameClass.hInstance = GetModuleHandleW(nullptr);
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    frameClass.lpszClassName = kFrameClass;
    registered = RegisterClassW(&frameClass) != 0;
}

}  // namespace

PropertyPageHost::~PropertyPageHost()
{
    Close();
}

HRESULT PropertyPageHost::Create()
{
    ComRef<IClassFactory> factory;
    HRESULT hr = ModuleUnderTest::Instance().GetClassObject(kClsidSwitcherPage, IID_IClassFactory, factory.PutVoid());
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(nullptr, IID_IPropertyPage, m_page.PutVoid());
}

HRESULT PropertyPageHost::Connect(IUnknown* object)
{
    if (!m_page)
        return E_UNEXPECTED;
    m_site = RecordingPageSite::Create();
    HRESULT hr = m_page->SetPageSite(m_site.Get());
    if (FAILED(hr))
        return hr;
    return m_page->SetObjects(1, &object);
}

HRESULT PropertyPageHost::Activate()
{
    if (!m_page)
        return E_UNEXPECTED;
    PROPPAGEINFO info = {};
    HRESULT hr = m_page->GetPageInfo(&info);
    if (FAILED(hr))
        return hr;
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    RegisterFrameClass();
    // The frame stays hidden: without a window manager Wine waits for every
    // top-level window shown and hidden, and the page works the same inside.
    m_frame = CreateWindowExW(0, kFrameClass, L"Page frame", WS_OVERLAPPEDWINDOW, 0, 0,
                              info.size.cx + 40, info.size.cy + 60, nullptr, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
    if (!m_frame)
        return HRESULT_FROM_WIN32(GetLastError());
    RECT rect = {0, 0, info.size.cx, info.size.cy};
    hr = m_page->Activate(m_frame, &rect, FALSE);
    m_active = SUCCEEDED(hr);
    return hr;
}

HWND PropertyPageHost::PageDialog() const
{
    return m_frame ? FindWindowExW(m_frame, nullptr, L"#32770", nullptr) : nullptr;
}

HWND PropertyPageHost::TrackList() const
{
    return GetDlgItem(PageDialog(), 1004);
}

std::vector<std::string> PropertyPageHost::Lines() const
{
    return EntryTexts(TrackList(), kListBox);
}

std::vector<LCID> PropertyPageHost::LineLcids() const
{
    return EntryLcids(TrackList(), kListBox);
}

int PropertyPageHost::SelectedLine() const
{
    return static_cast<int>(SendMessageA(TrackList(), LB_GETCURSEL, 0, 0));
}

void PropertyPageHost::ChooseLine(int line)
{
    // One key press from a neighbouring line, placed there silently: a
    // selection made from code sends no notification.
    HWND list = TrackList();
    SetFocus(list);
    if (line > 0) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line - 1), 0);
        SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    } else {
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        SendMessageW(list, WM_KEYDOWN, VK_UP, 0);
    }
}

void PropertyPageHost::Press(int id)
{
    ClickButton(PageDialog(), id);
}

bool PropertyPageHost::EditLanguages(const DialogAnswerer::Action& action)
{
    DialogAnswerer answerer(L"Audio and Language Tracks", action);
    Press(1005);
    return answerer.Finish();
}

ComRef<IPropertyPage> PropertyPageHost::Abandon()
{
    m_active = false;
    return std::move(m_page);
}

ULONG PropertyPageHost::Close()
{
    ULONG left = 0;
    if (m_page) {
        if (m_active)
            m_page->Deactivate();
        m_page->SetObjects(0, nullptr);
        left = m_page.ReleaseAndCount();
    }
    m_active = false;
    if (m_frame) {
        DestroyWindow(m_frame);
        m_frame = nullptr;
    }
    m_site.Reset();
    return left;
}

std::vector<std::string> ComboTexts(HWND combo)
{
    return EntryTexts(combo, kComboBox);
}

std::vector<LCID> ComboLcids(HWND combo)
{
    return EntryLcids(combo, kComboBox);
}

bool ChooseComboLcid(HWND combo, LCID lcid)
{
    std::vector<LCID> lcids = ComboLcids(combo);
    for (size_t i = 0; i < lcids.size(); i++) {
        if (lcids[i] == lcid)
            return SendMessageA(combo, CB_SETCURSEL, i, 0) == static_cast<LRESULT>(i);
    }
    return false;
}

LCID SelectedComboLcid(HWND combo)
{
    LRESULT entry = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (entry < 0)
        return 0xDEADBEEF;
    return static_cast<LCID>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(entry), 0));
}

std::string LanguageName(LCID lcid)
{
    char name[260] = "";
    GetLocaleInfoA(lcid, LOCALE_SLANGUAGE | LOCALE_USE_CP_ACP, name, sizeof name);
    return name;
}

}  // namespace qxtest
