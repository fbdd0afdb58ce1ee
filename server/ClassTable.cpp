/*
 * Lists the COM classes this module creates, pairing each CLSID with its creation function and,
 * for the filter, its setup data.
 */
#include "filter/SwitcherFilter.h"
#include "platform/ClassFactory.h"
#include "server/FilterSetup.h"
#include "ui/SwitcherPropertyPage.h"

CFactoryTemplate g_Templates[] = {
    {L"Norvane-Switcher-In-Place", &CLSID_NorvaneStreamSwitcher, CSwitcherFilter::CreateInstance, nullptr,
     &g_SwitcherSetup},
    // COM registration only: a property page is no filter.
    {L"Norvane Switcher IP Property Page", &CLSID_SwitcherPropertyPage, CSwitcherPropertyPage::CreateInstance, nullptr,
     nullptr},
};
// Follows the array's size: two entries give 2.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
