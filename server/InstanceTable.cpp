#include "server/InstanceTable.h"
#include "filter/SwitcherFilter.h"
#include "platform/CritSec.h"
#include "server/FileIdentity.h"

namespace {
ISwitcherControl* g_InstanceTable[MAX_INSTANCES] = {};

// Constructed at module load, before any filter can exist.
CCritSec g_csInstanceTable;
}  // namespace

CCritSec& InstanceTableLock()
{
    return g_csInstanceTable;
}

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

ISwitcherControl** InstanceList()
{
    return g_InstanceTable;
}

ISwitcherControl* FindInstance(LPCWSTR sourcePath)
{
    if (!sourcePath)
        return nullptr;
    // Resolved once, before the lock: a player may spell the file otherwise
    // than the file source holds it (Wine's MCI driver lower-cases it).
    FileIdentity wanted(sourcePath);
    CAutoLock lock(&InstanceTableLock());
    for (ISwitcherControl* control : g_InstanceTable) {
        if (!control)
            continue;
        // Only fields are read: no call goes into a filter under the lock. Discovery
        // stores the wide path before the ANSI one, so a non-empty ANSI path means
        // the wide one is there.
        const CSwitcherFilter* filter = static_cast<const CSwitcherFilter*>(control);
        if (!filter->Catalogue().SourceKnown() || !filter->Catalogue().SourcePath())
            continue;
        if (wanted.SameAs(filter->Catalogue().SourcePath()))
            return control;
    }
    return nullptr;
}
