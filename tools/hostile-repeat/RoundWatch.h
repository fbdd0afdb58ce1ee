#pragma once
#include <windows.h>
#include <atomic>

// Watches one round at a time from a thread of its own. A round that is not
// over by its deadline is reported with its step and every thread's stack on
// standard error; then the process ends with kHungExitCode, or, when holding,
// stays as it is so that a debugger can be attached.
class RoundWatch {
public:
    static const UINT kHungExitCode = 3;

    RoundWatch(DWORD deadlineMs, bool hold);
    ~RoundWatch();
    RoundWatch(const RoundWatch&) = delete;
    RoundWatch& operator=(const RoundWatch&) = delete;

    bool Started() const { return m_thread != nullptr; }
    // The texts must outlive the round (literals, the corpus's names).
    void Begin(int round, const char* what);
    void Step(const char* step) { m_step.store(step); }
    void End();

private:
    static DWORD WINAPI Watch(void* context);
    void Report();

    DWORD m_deadlineMs;
    bool m_hold;
    std::atomic<int> m_round{0};
    std::atomic<const char*> m_what{""};
    std::atomic<const char*> m_step{"start"};
    HANDLE m_begun = nullptr;   // auto-reset: a round has begun
    HANDLE m_ended = nullptr;   // auto-reset: the round has ended
    HANDLE m_quit = nullptr;
    HANDLE m_thread = nullptr;
};
