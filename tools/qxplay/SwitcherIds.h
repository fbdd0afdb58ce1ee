#pragma once
#include <windows.h>

namespace qxplay {

// Class of the "Norvane Stream Switcher" filter in QXSwitch.ax.
const CLSID CLSID_NorvaneStreamSwitcher = {
    0x42f851fa, 0x08c1, 0x4098, {0x8e, 0xbc, 0xcc, 0x43, 0x9b, 0x44, 0xc7, 0x89}};

}  // namespace qxplay
