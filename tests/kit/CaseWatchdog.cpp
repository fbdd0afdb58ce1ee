#include "tests/kit/CaseWatchdog.h"

#include "tests/kit/ThreadStacks.h"

#include <cstdio>

namespace qxtest {

CaseWatchdog::CaseWatchdog(const std::string& what, DWORD timeoutMs) : m_what(what), m_timeoutMs(timeoutMs)
{
    m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_done)
        m_thread = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

CaseWatchdog::~CaseWatchdog()
{
    if (m_thread) {
        SetEvent(m_done);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    if (m_done)
        CloseHandle(m_done);
}

DWORD WINAPI CaseWatchdog::Watch(void* context)
{
    CaseWatchdog* self = static_cast<CaseWatchdog*>(context);
    if (WaitForSingleObject(self->m_done, self->m_timeoutMs) == WAIT_OBJECT_0)
        return 0;
    std::fprintf(stderr, "\nHUNG: %s did not finish within %lu ms, in step: %s; the test program ends here.\n",
                 self->m_what.c_str(), static_cast<unsigned long>(self->m_timeoutMs), self->m_step.load());
    // Where every thread waits tells a deadlock of the switcher from Wine's own hang.
    WriteThreadStacks(stderr);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), kHungExitCode);
    return 0;
}

}  // namespace qxtest
