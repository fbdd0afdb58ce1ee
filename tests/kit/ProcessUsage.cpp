#include "tests/kit/ProcessUsage.h"
#include <psapi.h>

namespace qxtest {

namespace {

// Handle values are multiples of 4; a process of the tests' size stays far below this.
const ULONG_PTR kHighestHandleValue = 0x40000;

DWORD CountOpenHandles()
{
    DWORD count = 0;
    for (ULONG_PTR value = 4; value <= kHighestHandleValue; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            count++;
    }
    return count;
}

SIZE_T CountPrivateBytes()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const BYTE* address = static_cast<const BYTE*>(system.lpMinimumApplicationAddress);
    const BYTE* end = static_cast<const BYTE*>(system.lpMaximumApplicationAddress);
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    while (address < end && VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
        const BYTE* next = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize;
        if (next <= address)
            break;
        address = next;
    }
    return total;
}

}  // namespace

ProcessUsage CurrentProcessUsage()
{
    ProcessUsage usage;
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    bool memory = GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                       sizeof(counters)) != FALSE;
    bool handles = GetProcessHandleCount(GetCurrentProcess(), &usage.handles) != FALSE;
    usage.privateBytes = counters.PrivateUsage;
    if (!handles || usage.handles == 0 || !memory || usage.privateBytes == 0) {
        usage.handles = CountOpenHandles();
        usage.privateBytes = CountPrivateBytes();
        usage.counted = true;
    }
    usage.known = usage.handles != 0 && usage.privateBytes != 0;
    return usage;
}

}  // namespace qxtest
