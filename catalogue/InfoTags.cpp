#include "catalogue/TrackCatalogue.h"
#include "catalogue/FileText.h"
#include "filter/SwitcherFilter.h"
#include <cwchar>

// The tag list: appended to at graph building (the stream headers' tags
// during discovery, then the graph's published tags), read from any thread.

namespace {

// A property value as text. Values of other types are converted where OLE
// can; what cannot be converted is skipped.
bool AsText(VARIANT* value)
{
    if (V_VT(value) == VT_BSTR)
        return true;
    return SUCCEEDED(VariantChangeType(value, value, VARIANT_ALPHABOOL, VT_BSTR));
}

// Every property the bag lists, in its order, as a tag; returns how many.
int AppendPropertyBagTags(CTrackCatalogue* catalogue, IMediaPropertyBag* bag)
{
    int published = 0;
    for (ULONG i = 0;; ++i) {
        VARIANT name, value;
        VariantInit(&name);
        VariantInit(&value);
        if (bag->EnumProperty(i, &name, &value) != S_OK) {
            VariantClear(&name);
            VariantClear(&value);
            return published;
        }
        if (AsText(&name) && AsText(&value)) {
            BSTR n = V_BSTR(&name);
            BSTR v = V_BSTR(&value);
            catalogue->AppendInfoTag(n, SysStringLen(n), v, SysStringLen(v));
            ++published;
        }
        VariantClear(&name);
        VariantClear(&value);
    }
}

}  // namespace

// Readers on other threads walk the list under the tag lock. Not under
// m_csControl, which a switch holds while it waits for the graph, since
// discovery runs under the filter lock. A record that cannot be made is left
// out.
void CTrackCatalogue::AppendInfoTag(const OLECHAR* name, UINT nameLength, const OLECHAR* value, UINT valueLength)
{
    CInfoTag* tag = CInfoTag::Create(name, nameLength, value, valueLength);
    if (!tag)
        return;
    CAutoLock lock(&m_csTags);
    if (!m_InfoTags.AddTail(tag))
        delete tag;
}

void CTrackCatalogue::KeepFileInfo(const WCHAR* name, UINT nameLength, const BYTE* text, size_t length)
{
    BSTR value = DecodeFileText(text, length);
    CInfoTag* tag = CInfoTag::Create(name, nameLength, value, SysStringLen(value));
    SysFreeString(value);
    if (tag && !m_FileInfoTags.AddTail(tag))
        delete tag;
}

void CTrackCatalogue::LoadInfoTags()
{
    IFilterGraph* graph = m_pFilter->Graph();
    if (!graph)
        return;
    IEnumFilters* filters = nullptr;
    m_bInDiscovery = TRUE;
    HRESULT hr = graph->EnumFilters(&filters);
    m_bInDiscovery = FALSE;
    if (FAILED(hr))
        filters = nullptr;

    int published = 0;
    IBaseFilter* filter = nullptr;
    while (filters && filters->Next(1, &filter, nullptr) == S_OK && filter) {
        IPersistMediaPropertyBag* persist = nullptr;
        ISwitcherControl* switcher = nullptr;
        IMediaPropertyBag* bag = nullptr;
        if (FAILED(filter->QueryInterface(IID_IPersistMediaPropertyBag, reinterpret_cast<void**>(&persist))))
            persist = nullptr;
        // A stream switcher publishes nothing of the file's own.
        if (persist && SUCCEEDED(filter->QueryInterface(IID_ISwitcherControl, reinterpret_cast<void**>(&switcher))) &&
            switcher) {
            switcher->Release();
            persist->Release();
            persist = nullptr;
        }
        if (persist &&
            SUCCEEDED(CoCreateInstance(CLSID_MediaPropertyBag, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                       IID_IMediaPropertyBag, reinterpret_cast<void**>(&bag))) &&
            bag) {
            if (SUCCEEDED(persist->Save(bag, FALSE, FALSE)))
                published += AppendPropertyBagTags(this, bag);
            bag->Release();
        }
        if (persist)
            persist->Release();
        filter->Release();
        filter = nullptr;
    }
    if (filters)
        filters->Release();

    // Where no filter publishes a single tag (none can, or the media property
    // bag class is missing, as under Wine), the file's own INFO list stands in.
    if (published == 0) {
        for (CInfoTag* tag : m_FileInfoTags)
            AppendInfoTag(tag->bstrName, SysStringLen(tag->bstrName), tag->bstrValue, SysStringLen(tag->bstrValue));
    }
    for (CInfoTag* tag : m_FileInfoTags)
        delete tag;
    m_FileInfoTags.RemoveAll();
}

HRESULT CTrackCatalogue::FindInfoTag(WCHAR* name, BSTR* value)
{
    if (!name)
        return E_POINTER;
    // An append may grow the list's storage under a walk that is not locked.
    CAutoLock lock(&m_csTags);
    for (CInfoTag* tag : m_InfoTags) {
        if (wcscmp(tag->bstrName, name) != 0)
            continue;
        if (value) {
            *value = SysAllocString(tag->bstrValue);
            return *value ? S_OK : E_OUTOFMEMORY;
        }
        // The copying form writes into a text buffer of the usual size: a longer
        // value is cut to fit, never inside a surrogate pair.
        lstrcpynW(name, tag->bstrValue, TEXT_CHARS);
        int length = lstrlenW(name);
        if (length == TEXT_CHARS - 1 && IS_HIGH_SURROGATE(name[length - 1]))
            name[length - 1] = L'\0';
        return S_OK;
    }
    return VFW_E_NOT_FOUND;
}

// Records are never removed or changed while the filter lives, so one handed
// out stays valid after the lock is left.
CInfoTag* CTrackCatalogue::InfoTagAt(int position)
{
    CAutoLock lock(&m_csTags);
    return m_InfoTags.Get(position);
}
