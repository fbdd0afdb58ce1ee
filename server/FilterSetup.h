#pragma once
#include "platform/Registration.h"

// What the filter mapper learns about the switcher.
extern const AMOVIESETUP_FILTER g_SwitcherSetup;
