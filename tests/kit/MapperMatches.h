#pragma once
#include <dshow.h>
#include <string>
#include <vector>

namespace qxtest {

// A filter as a moniker of the filter mapper or of the system device
// enumerator describes it.
struct ListedFilter {
    CLSID clsid = {};
    std::wstring friendlyName;
};

// What IFilterMapper2::EnumMatchingFilters lists for a filter with a pin of
// the given direction taking the given type, at or above a merit.
HRESULT MatchingFilters(PIN_DIRECTION direction, const GUID& major, const GUID& subtype, DWORD minimumMerit,
                        std::vector<ListedFilter>* found);
// Every filter of a category as the system device enumerator lists it.
HRESULT CategoryFilters(REFCLSID category, std::vector<ListedFilter>* found);

int CountListed(const std::vector<ListedFilter>& filters, REFCLSID clsid);
// The friendly name of the first entry of that class, or empty.
std::wstring ListedName(const std::vector<ListedFilter>& filters, REFCLSID clsid);

}  // namespace qxtest
