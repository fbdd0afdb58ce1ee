#include "tests/kit/SavePromptWatch.h"

namespace qxtest {

namespace {

thread_local int* t_count = nullptr;

// The dialog class that message boxes are made of, as an atom.
const ATOM DIALOG_CLASS_ATOM = 0x8002;

bool IsDialogClass(LPCWSTR className)
{
    if (IS_INTRESOURCE(className))
        return LOWORD(reinterpret_cast<ULONG_PTR>(className)) == DIALOG_CLASS_ATOM;
    return lstrcmpW(className, L"#32770") == 0;
}

}  // namespace

SavePromptWatch::SavePromptWatch()
{
    t_count = &m_count;
    m_hook = SetWindowsHookExW(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
}

SavePromptWatch::~SavePromptWatch()
{
    if (m_hook)
        UnhookWindowsHookEx(m_hook);
    t_count = nullptr;
}

LRESULT CALLBACK SavePromptWatch::OnCbt(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && t_count) {
        const CBT_CREATEWNDW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        // Only top-level dialogs: the controls inside one are windows too.
        if (create && create->lpcs && !create->lpcs->hwndParent && IsDialogClass(create->lpcs->lpszClass)) {
            ++*t_count;
            return 1;  // not made: the message box returns without an answer
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace qxtest
