#pragma once
#include <windows.h>

namespace qxtest {

// Turns down the switcher's save question on the thread that creates the watch
// and counts how often it was asked, so that a test can tell whether a filter
// leaving its graph asked at all. Without it the message box would wait for a
// click that never comes. The box is refused before it is made, which the
// question's caller takes as a No; one watch per thread at a time.
class SavePromptWatch {
public:
    SavePromptWatch();
    ~SavePromptWatch();
    SavePromptWatch(const SavePromptWatch&) = delete;
    SavePromptWatch& operator=(const SavePromptWatch&) = delete;

    bool Installed() const { return m_hook != nullptr; }
    int Count() const { return m_count; }

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);

    HHOOK m_hook = nullptr;
    int m_count = 0;
};

}  // namespace qxtest
