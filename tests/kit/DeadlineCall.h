#pragma once
#include <windows.h>
#include <functional>

namespace qxtest {

// Runs a call on a thread of its own, in the process's multithreaded
// apartment, and waits for it until a deadline, so that the caller can read
// the stacks of a call that hangs and judge whose hang it is before the
// process ends. A call that does not return is left as it is: whatever it
// uses must stay alive for good (the caller leaks it), and the thread and
// the call's own state are leaked with it.
class DeadlineCall {
public:
    // True when the call returned within the time.
    bool Run(std::function<void()> call, DWORD deadlineMs);
    // Waits for the call of the last Run that did not return, for good: a
    // hang that is not to be passed over is left to the case's watchdog.
    void WaitForever();

private:
    HANDLE m_thread = nullptr;
};

}  // namespace qxtest
