/*
 * Lists registered DirectShow filters, either those the filter mapper matches to a media type or
 * those in a device category, and looks up entries by CLSID in the result. Both queries obtain a
 * moniker enumerator and drain it through Collect, which reads each moniker's property bag into a
 * ListedFilter. COM must be initialised on the calling thread first.
 */
#include "tests/kit/MapperMatches.h"
#include "tests/kit/ComRef.h"

namespace qxtest {

namespace {

// A property that is missing or not a string gives empty text, so callers cannot tell it from an
// empty value.
std::wstring StringProperty(IPropertyBag* bag, const wchar_t* name)
{
    VARIANT value;
    VariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(bag->Read(name, &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal)
        text = value.bstrVal;
    VariantClear(&value);
    return text;
}

// Only a failed bind is an error: an entry with no readable CLSID is kept under GUID_NULL.
HRESULT Describe(IMoniker* moniker, ListedFilter* filter)
{
    ComRef<IPropertyBag> bag;
    HRESULT hr = moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.PutVoid());
    if (FAILED(hr))
        return hr;
    std::wstring clsid = StringProperty(bag.Get(), L"CLSID");
    if (clsid.empty() || FAILED(CLSIDFromString(clsid.c_str(), &filter->clsid)))
        filter->clsid = GUID_NULL;
    filter->friendlyName = StringProperty(bag.Get(), L"FriendlyName");
    return S_OK;
}

HRESULT Collect(IEnumMoniker* monikers, std::vector<ListedFilter>* found)
{
    found->clear();
    // A category without entries yields no enumerator at all.
    if (!monikers)
        return S_OK;
    ComRef<IMoniker> moniker;
    while (monikers->Next(1, moniker.Put(), nullptr) == S_OK) {
        ListedFilter filter;
        HRESULT hr = Describe(moniker.Get(), &filter);
        // Entries gathered before the failure stay in the list.
        if (FAILED(hr))
            return hr;
        found->push_back(filter);
    }
    return S_OK;
}

}  // namespace

HRESULT MatchingFilters(PIN_DIRECTION direction, const GUID& major, const GUID& subtype, DWORD minimumMerit,
                        std::vector<ListedFilter>* found)
{
    if (!found)
        return E_POINTER;
    ComRef<IFilterMapper2> mapper;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  mapper.PutVoid());
    if (FAILED(hr))
        return hr;
    const GUID type[2] = {major, subtype};
    const bool input = direction == PINDIR_INPUT;
    ComRef<IEnumMoniker> monikers;
    // The type array counts as one major/subtype pair, hence 1 for two GUIDs. It constrains one
    // side only: for PINDIR_INPUT the input side gets the pair and the output side gets zero
    // types. Inexact matching also admits filters registered with wildcard types.
    hr = mapper->EnumMatchingFilters(monikers.Put(), 0, FALSE, minimumMerit, input, input ? 1 : 0,
                                     input ? type : nullptr, nullptr, nullptr, FALSE, !input, input ? 0 : 1,
                                     input ? nullptr : type, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    return Collect(monikers.Get(), found);
}

HRESULT CategoryFilters(REFCLSID category, std::vector<ListedFilter>* found)
{
    if (!found)
        return E_POINTER;
    ComRef<ICreateDevEnum> devices;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  devices.PutVoid());
    if (FAILED(hr))
        return hr;
    ComRef<IEnumMoniker> monikers;
    hr = devices->CreateClassEnumerator(category, monikers.Put(), 0);
    // An empty category returns S_FALSE, which passes this test with a null enumerator.
    if (FAILED(hr))
        return hr;
    return Collect(monikers.Get(), found);
}

int CountListed(const std::vector<ListedFilter>& filters, REFCLSID clsid)
{
    int count = 0;
    for (const ListedFilter& filter : filters)
        count += IsEqualCLSID(filter.clsid, clsid) ? 1 : 0;
    return count;
}

// The first match wins; an empty result may also mean a listed filter without a name.
std::wstring ListedName(const std::vector<ListedFilter>& filters, REFCLSID clsid)
{
    for (const ListedFilter& filter : filters)
        if (IsEqualCLSID(filter.clsid, clsid))
            return filter.friendlyName;
    return {};
}

}  // namespace qxtest
