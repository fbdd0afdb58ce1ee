#include "bench/ProcessMemory.h"
#include <vector>

namespace qxbench {

SIZE_T PrivateBytes()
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

SIZE_T HeapBytesInUse()
{
    DWORD count = GetProcessHeaps(0, nullptr);
    std::vector<HANDLE> heaps(count + 8);
    count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size())
        count = static_cast<DWORD>(heaps.size());
    SIZE_T total = 0;
    for (DWORD i = 0; i < count; i++) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return total;
}

}  // namespace qxbench
