#include "tests/kit/SavePromptWatch.h"

namespace qxtest {

namespace {

thread_local std::vector<std::string>* t_questions = nullptr;

// The text of a message box: its static control carries the message.
BOOL CALLBACK CollectText(HWND child, LPARAM param)
{
    char className[16] = "";
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") != 0)
        return TRUE;
    char text[1024] = "";
    GetWindowTextA(child, text, sizeof text);
    if (text[0] == '\0')
        return TRUE;
    *reinterpret_cast<std::string*>(param) = text;
    return FALSE;
}

}  // namespace

SavePromptWatch::SavePromptWatch()
{
    t_questions = &m_questions;
    m_hook = SetWindowsHookExW(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
}

SavePromptWatch::~SavePromptWatch()
{
    if (m_hook)
        UnhookWindowsHookEx(m_hook);
    t_questions = nullptr;
}

LRESULT CALLBACK SavePromptWatch::OnCbt(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && t_questions) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char className[16] = "";
        GetClassNameA(window, className, sizeof className);
        // #32770 is the dialog class a message box is made of.
        if (lstrcmpA(className, "#32770") == 0) {
            std::string text;
            EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&text));
            t_questions->push_back(text);
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace qxtest
