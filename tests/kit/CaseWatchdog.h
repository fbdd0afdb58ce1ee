#pragma once
#include <windows.h>
#include <atomic>
#include <string>

namespace qxtest {

// Ends the whole test program when one case runs too long: a hang in a graph
// or in a child program would otherwise hold ctest until its own timeout
// without saying which case hung. While the object lives, a thread waits for
// it to go; if the time runs out first, the case and every thread's stack are
// written to standard error and the process ends with exit code kHungExitCode;
// a case that takes its next step (or ends) while the stacks are taken was
// only slow, and is said to be late and watched again.
//
// A case that runs Wine's splitter may name its control: a case of the same
// program with the same graph and no switcher. A hang whose stacks are those
// of Wine's splitter (tests/kit/PlatformHang.h), and that the control shows
// too, is the platform's: the program then runs once more, says why, and its
// exit code is that of the second run.
class CaseWatchdog {
public:
    static const UINT kHungExitCode = 3;

    CaseWatchdog(const std::string& what, DWORD timeoutMs, std::string controlFilter = {});
    ~CaseWatchdog();
    CaseWatchdog(const CaseWatchdog&) = delete;
    CaseWatchdog& operator=(const CaseWatchdog&) = delete;

    // The step the case is in, named in the report of a hang; the text must
    // outlive the watchdog (a literal).
    void Step(const char* step)
    {
        m_step.store(step);
        m_steps++;
    }

private:
    static DWORD WINAPI Watch(void* context);

    std::string m_what;
    std::string m_controlFilter;
    DWORD m_timeoutMs;
    std::atomic<const char*> m_step{"start"};
    std::atomic<unsigned> m_steps{0};
    HANDLE m_done = nullptr;
    HANDLE m_thread = nullptr;
};

}  // namespace qxtest
