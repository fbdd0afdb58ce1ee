/*
 * Runs a second thread that sleeps on an event until the case ends or its time is up. On a timeout
 * it compares the step counter from before and after collecting the stacks to tell slow from hung,
 * and for a hang it picks the exit code and ends the process from that thread.
 */
#include "tests/kit/CaseWatchdog.h"

#include "tests/kit/PlatformHang.h"
#include "tests/kit/ThreadStacks.h"

#include <cstdio>

namespace qxtest {

CaseWatchdog::CaseWatchdog(const std::string& what, DWORD timeoutMs, std::string controlFilter)
    : m_what(what), m_controlFilter(std::move(controlFilter)), m_timeoutMs(timeoutMs)
{
    // Manual-reset because the signal may have to be seen twice: if the case ends while the stacks
    // are taken, the zero wait sees it, and the wait at the top of the loop must see it again to
    // return.
    m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_done)
        m_thread = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

CaseWatchdog::~CaseWatchdog()
{
    if (m_thread) {
        SetEvent(m_done);
        // The thread uses this object's members, so it must be gone before they are, and before
        // the event is closed.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    if (m_done)
        CloseHandle(m_done);
}

DWORD WINAPI CaseWatchdog::Watch(void* context)
{
    CaseWatchdog* self = static_cast<CaseWatchdog*>(context);
    std::string stacks;
    for (;;) {
        if (WaitForSingleObject(self->m_done, self->m_timeoutMs) == WAIT_OBJECT_0)
            return 0;
        const unsigned steps = self->m_steps.load();
        const char* step = self->m_step.load();
        // Where every thread waits tells a deadlock of the switcher from Wine's own hang.
        stacks = ThreadStacksText();
        // A case that went on while its stacks were taken was slow on a busy
        // machine, not hung: it is watched again.
        if (WaitForSingleObject(self->m_done, 0) != WAIT_OBJECT_0 && self->m_steps.load() == steps) {
            std::fprintf(stderr, "\nHUNG: %s did not finish within %lu ms, in step: %s; the test program ends here.\n",
                         self->m_what.c_str(), static_cast<unsigned long>(self->m_timeoutMs), step);
            break;
        }
        std::fprintf(stderr, "\nLATE, NOT HUNG: %s took over %lu ms in step: %s, and went on.\n", self->m_what.c_str(),
                     static_cast<unsigned long>(self->m_timeoutMs), step);
        std::fflush(stderr);
    }
    std::fputs(stacks.c_str(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    UINT code = kHungExitCode;
    std::string detail;
    // A program that is itself the second run is not run again, which bounds the retries at one.
    // If the control is not asked, detail stays empty and the code remains kHungExitCode.
    if (!self->m_controlFilter.empty() && !IsPlatformRetry() &&
        ControlShowsSameHang(self->m_controlFilter, stacks, &detail)) {
        std::fprintf(stderr, "\nPLATFORM HANG: %s: Wine's splitter stuck, no thread in the switcher: %s. "
                             "Running the program once more.\n",
                     self->m_what.c_str(), detail.c_str());
        std::fflush(stderr);
        code = RetryThisProgram();
    } else if (!detail.empty()) {
        std::fprintf(stderr, "\n%s: %s\n", self->m_what.c_str(), detail.c_str());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Ends the process without running exit handlers or static destructors, which could block on
    // the hung threads; the streams are flushed by hand above for the same reason.
    TerminateProcess(GetCurrentProcess(), code);
    return 0;
}

}  // namespace qxtest
