#pragma once
#include <windows.h>
#include <string>

namespace qxtest {

// Ends the test program with a message when the watched stretch of a test has
// not finished in time: a deadlock would otherwise hang the run until the
// runner's own time-out, without saying where.
class Watchdog {
public:
    Watchdog(DWORD timeoutMs, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static DWORD WINAPI Watch(void* self);

    DWORD m_timeoutMs;
    std::string m_what;
    HANDLE m_done = nullptr;
    HANDLE m_thread = nullptr;
};

}  // namespace qxtest
