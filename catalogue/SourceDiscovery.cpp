#include "filter/SwitcherFilter.h"

bool CSwitcherFilter::DiscoverSource()
{
    return false;
}

void CSwitcherFilter::LoadInfoTags()
{
}

HRESULT CSwitcherFilter::FindInfoTag(WCHAR*, BSTR*)
{
    return VFW_E_NOT_FOUND;
}
