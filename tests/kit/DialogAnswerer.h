#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace qxtest {

// A top-level dialog of this process with this caption, or null. Other test
// programs run on the same display, so their windows are passed over.
HWND FindOwnDialog(const std::wstring& caption);

// The text of a dialog's control, or of a message box's message.
std::string ControlText(HWND control);
std::string MessageBoxText(HWND box);
// The same text, wide: whatever the system code page holds.
std::wstring MessageBoxWideText(HWND box);

// Presses a dialog's button as the user would.
void ClickButton(HWND dialog, int id);

// Waits, on a thread of its own, for a dialog of this process with the given
// caption to be shown, and then plays the user: it runs the action on that
// dialog. The dialog's own thread is meanwhile inside the modal call that
// showed it, whose message loop carries out what the action sends.
class DialogAnswerer {
public:
    using Action = std::function<void(HWND dialog)>;

    DialogAnswerer(std::wstring caption, Action action, DWORD timeoutMs = 20000);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // Stops waiting; returns whether the dialog appeared and was answered.
    bool Finish();

private:
    void Watch();

    std::wstring m_caption;
    Action m_action;
    DWORD m_timeoutMs;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_answered{false};
    std::thread m_thread;
};

}  // namespace qxtest
