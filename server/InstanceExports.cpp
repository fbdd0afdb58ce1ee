#include "server/InstanceTable.h"

// Exported undecorated beside the COM entry points (see QXSwitch.def). Neither
// adds a reference to what it returns.

extern "C" ISwitcherControl** WINAPI GetInstanceList()
{
    return InstanceList();
}

extern "C" ISwitcherControl* WINAPI GetInstance(LPCWSTR sourceFileName)
{
    return FindInstance(sourceFileName);
}
