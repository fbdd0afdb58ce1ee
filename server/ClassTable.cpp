#include "filter/SwitcherFilter.h"
#include "platform/ClassFactory.h"
#include "server/FilterSetup.h"

CFactoryTemplate g_Templates[] = {
    {L"Norvane-Switcher-In-Place", &CLSID_NorvaneStreamSwitcher, CSwitcherFilter::CreateInstance, nullptr,
     &g_SwitcherSetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
