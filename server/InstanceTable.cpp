#include "server/InstanceTable.h"
#include "platform/CritSec.h"

namespace {
ISwitcherControl* g_InstanceTable[MAX_INSTANCES] = {};

// Constructed at module load, before any filter can exist.
CCritSec g_csInstanceTable;

CCritSec& InstanceTableLock()
{
    return g_csInstanceTable;
}
}  // namespace

int RegisterInstance(ISwitcherControl* control)
{
    CAutoLock lock(&InstanceTableLock());
    for (int i = 0; i < MAX_INSTANCES; i++) {
        if (!g_InstanceTable[i]) {
            g_InstanceTable[i] = control;
            return i;
        }
    }
    return -1;
}

void UnregisterInstance(int index)
{
    if (index < 0 || index >= MAX_INSTANCES)
        return;
    CAutoLock lock(&InstanceTableLock());
    g_InstanceTable[index] = nullptr;
}
