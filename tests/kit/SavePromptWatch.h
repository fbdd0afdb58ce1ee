#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace qxtest {

// Answers the switcher's save question with No on the thread that creates the
// watch, and remembers every question asked there, so that a test can tell
// whether a filter leaving its graph asked at all. Without it the message box
// would wait for a click that never comes. One watch per thread at a time.
class SavePromptWatch {
public:
    SavePromptWatch();
    ~SavePromptWatch();
    SavePromptWatch(const SavePromptWatch&) = delete;
    SavePromptWatch& operator=(const SavePromptWatch&) = delete;

    bool Installed() const { return m_hook != nullptr; }
    int Count() const { return static_cast<int>(m_questions.size()); }
    // The message texts, in the order they were asked.
    const std::vector<std::string>& Questions() const { return m_questions; }

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);

    HHOOK m_hook = nullptr;
    std::vector<std::string> m_questions;
};

}  // namespace qxtest
