#include "server/FilterSetup.h"
#include "include/ISwitcherControl.h"

namespace {
const AMOVIESETUP_MEDIATYPE g_PcmAudio = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};

const AMOVIESETUP_PIN g_Pins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, TRUE, &CLSID_NULL, L"Output", 1, &g_PcmAudio},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 1, &g_PcmAudio},
};
}  // namespace

// Just above MERIT_PREFERRED, so that graph builders put it before the renderer.
const AMOVIESETUP_FILTER g_SwitcherSetup = {&CLSID_NorvaneStreamSwitcher, L"Norvane Stream Switcher",
                                            MERIT_PREFERRED + 3, 2, g_Pins};
