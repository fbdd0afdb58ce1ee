#pragma once
#include "include/ISwitcherControl.h"
#include "platform/CritSec.h"

constexpr int MAX_INSTANCES = 1024;

// Process-wide table of live filters, so that code in the same process can find
// the filter playing a given file. Entries are borrowed pointers.
int RegisterInstance(ISwitcherControl* control);
void UnregisterInstance(int index);

// Guards the table; held only while entries are read or written, never while
// a filter is called (a filter's calls take its own locks, which come first).
CCritSec& InstanceTableLock();

// Entry 0 of the table; callers read MAX_INSTANCES entries and skip null ones.
ISwitcherControl** InstanceList();
// The live filter, lowest entry first, whose source is this file, however it
// is spelt (see FileIdentity); or null.
ISwitcherControl* FindInstance(LPCWSTR sourcePath);
