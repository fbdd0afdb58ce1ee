#include "tests/kit/Watchdog.h"
#include <cstdio>

namespace qxtest {

// The exit code of a program that the watchdog ended.
const UINT kWatchdogExitCode = 3;

Watchdog::Watchdog(DWORD timeoutMs, std::string what) : m_timeoutMs(timeoutMs), m_what(std::move(what))
{
    m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_done)
        m_thread = CreateThread(nullptr, 0, &Watchdog::Watch, this, 0, nullptr);
}

Watchdog::~Watchdog()
{
    if (m_done)
        SetEvent(m_done);
    if (m_thread) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    if (m_done)
        CloseHandle(m_done);
}

DWORD WINAPI Watchdog::Watch(void* self)
{
    Watchdog* watchdog = static_cast<Watchdog*>(self);
    if (WaitForSingleObject(watchdog->m_done, watchdog->m_timeoutMs) == WAIT_OBJECT_0)
        return 0;
    std::fprintf(stderr, "watchdog: %s did not finish within %lu ms; ending the program\n", watchdog->m_what.c_str(),
                 static_cast<unsigned long>(watchdog->m_timeoutMs));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kWatchdogExitCode);
    return 1;
}

}  // namespace qxtest
