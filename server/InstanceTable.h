#pragma once
#include "include/ISwitcherControl.h"

constexpr int MAX_INSTANCES = 1024;

// Process-wide table of live filters, so that code in the same process can find
// the filter playing a given file. Entries are borrowed pointers.
int RegisterInstance(ISwitcherControl* control);
void UnregisterInstance(int index);

// Entry 0 of the table; callers read MAX_INSTANCES entries and skip null ones.
ISwitcherControl** InstanceList();
// The live filter, lowest entry first, whose source is this file, however it
// is spelt (see FileIdentity); or null.
ISwitcherControl* FindInstance(LPCWSTR sourcePath);
