#pragma once
#include <windows.h>

namespace qxtest {

// What the process holds right now, as a leak shows it from outside.
struct ProcessUsage {
    DWORD handles = 0;        // open handles of the process
    SIZE_T privateBytes = 0;  // committed memory of the process's own
    bool known = false;       // both could be read
    // Wine answers GetProcessHandleCount and PrivateUsage with 0; the figures
    // are then counted here: handle values that GetHandleInformation accepts,
    // and committed private regions (VirtualQuery).
    bool counted = false;
};

ProcessUsage CurrentProcessUsage();

}  // namespace qxtest
