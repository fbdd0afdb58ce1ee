#include "tests/kit/DialogAnswerer.h"
#include <vector>

namespace qxtest {

namespace {

struct Search {
    const std::wstring* caption;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM param)
{
    Search* search = reinterpret_cast<Search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId())
        return TRUE;
    wchar_t className[16] = L"";
    GetClassNameW(window, className, 16);
    if (std::wstring(className) != L"#32770")
        return TRUE;
    wchar_t title[256] = L"";
    GetWindowTextW(window, title, 256);
    if (*search->caption != title)
        return TRUE;
    search->found = window;
    return FALSE;
}

BOOL CALLBACK FirstStaticWithText(HWND child, LPARAM param)
{
    wchar_t className[16] = L"";
    GetClassNameW(child, className, 16);
    if (_wcsicmp(className, L"Static") != 0 || GetWindowTextLengthA(child) == 0)
        return TRUE;
    *reinterpret_cast<HWND*>(param) = child;
    return FALSE;
}

}  // namespace

HWND FindOwnDialog(const std::wstring& caption)
{
    Search search = {&caption, nullptr};
    EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string ControlText(HWND control)
{
    int length = GetWindowTextLengthA(control);
    if (length <= 0)
        return {};
    std::vector<char> text(static_cast<size_t>(length) + 1);
    GetWindowTextA(control, text.data(), length + 1);
    return std::string(text.data());
}

std::string MessageBoxText(HWND box)
{
    HWND text = nullptr;
    EnumChildWindows(box, FirstStaticWithText, reinterpret_cast<LPARAM>(&text));
    return text ? ControlText(text) : std::string();
}

std::wstring MessageBoxWideText(HWND box)
{
    HWND text = nullptr;
    EnumChildWindows(box, FirstStaticWithText, reinterpret_cast<LPARAM>(&text));
    int length = text ? GetWindowTextLengthW(text) : 0;
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(text, &wide[0], length + 1);
    wide.resize(static_cast<size_t>(lstrlenW(wide.c_str())));
    return wide;
}

void ClickButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    if (button)
        SendMessageW(button, BM_CLICK, 0, 0);
}

DialogAnswerer::DialogAnswerer(std::wstring caption, Action action, DWORD timeoutMs)
    : m_caption(std::move(caption)), m_action(std::move(action)), m_timeoutMs(timeoutMs)
{
    m_thread = std::thread([this] { Watch(); });
}

DialogAnswerer::~DialogAnswerer()
{
    Finish();
}

bool DialogAnswerer::Finish()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_answered;
}

void DialogAnswerer::Watch()
{
    DWORD start = GetTickCount();
    while (!m_stop && GetTickCount() - start < m_timeoutMs) {
        HWND dialog = FindOwnDialog(m_caption);
        // Shown means its modal loop runs and takes what is sent to it.
        if (dialog && IsWindowVisible(dialog)) {
            m_action(dialog);
            m_answered = true;
            return;
        }
        Sleep(10);
    }
}

}  // namespace qxtest
