/*
 * Takes two measures of this process's memory, one from the test kit and one by walking its heaps.
 */
#include "bench/ProcessMemory.h"
#include "tests/kit/ProcessUsage.h"
#include <vector>

namespace qxbench {

SIZE_T PrivateBytes()
{
    return qxtest::CurrentProcessUsage().privateBytes;
}

SIZE_T HeapBytesInUse()
{
    DWORD count = GetProcessHeaps(0, nullptr);
    // Eight spare slots, for heaps created between the two calls.
    std::vector<HANDLE> heaps(count + 8);
    count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size())
        count = static_cast<DWORD>(heaps.size());
    SIZE_T total = 0;
    for (DWORD i = 0; i < count; i++) {
        // The lock keeps other threads from changing the heap mid-walk; a heap that cannot be
        // locked goes uncounted.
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
