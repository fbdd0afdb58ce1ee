#pragma once
#include "tests/kit/CaseWatchdog.h"
#include <windows.h>
#include <string>

namespace qxtest {

// Ends the test program with a message and every thread's stack when the
// watched stretch of a test has not finished in time: a deadlock would
// otherwise hang the run until the runner's own time-out, without saying
// where. The case watchdog with the arguments in the other order.
class Watchdog {
public:
    Watchdog(DWORD timeoutMs, std::string what) : m_watch(what, timeoutMs) {}

private:
    CaseWatchdog m_watch;
};

}  // namespace qxtest
