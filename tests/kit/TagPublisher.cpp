#include "tests/kit/TagPublisher.h"
#include "tests/kit/SwitcherIds.h"
#include <new>

namespace qxtest {

namespace {
const CLSID kClsidTagPublisher = {0x2c7e90d4, 0x61a8, 0x4f3b, {0xb5, 0x2e, 0x90, 0x4d, 0x18, 0xa6, 0x7c, 0x52}};
}

PublishedTag TextTag(std::wstring name, std::wstring text)
{
    PublishedTag tag;
    tag.name = std::move(name);
    tag.text = std::move(text);
    return tag;
}

TagPublisher::TagPublisher(std::vector<PublishedTag> tags, const TagPublisherOptions& options)
    : CBaseFilter(L"TagPublisher", nullptr, &m_lock, kClsidTagPublisher),
      m_tags(std::move(tags)),
      m_options(options),
      m_fakeControl(static_cast<IBaseFilter*>(this))
{
}

ComRef<TagPublisher> TagPublisher::Create(std::vector<PublishedTag> tags, const TagPublisherOptions& options)
{
    TagPublisher* publisher = new (std::nothrow) TagPublisher(std::move(tags), options);
    return ComRef<TagPublisher>::Share(publisher);
}

STDMETHODIMP TagPublisher::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IPersistMediaPropertyBag)
        return GetInterface(static_cast<IPersistMediaPropertyBag*>(this), ppv);
    if (m_options.posesAsSwitcher && riid == kIidSwitcherControl)
        return GetInterface(static_cast<IUnknown*>(&m_fakeControl), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP TagPublisher::Save(IMediaPropertyBag* bag, BOOL clearDirty, BOOL saveAll)
{
    if (!bag)
        return E_POINTER;
    InterlockedIncrement(&m_saveCalls);
    m_lastClearDirty = clearDirty;
    m_lastSaveAll = saveAll;
    if (m_options.saveFails)
        return E_FAIL;
    for (const PublishedTag& tag : m_tags) {
        VARIANT value;
        VariantInit(&value);
        V_VT(&value) = tag.type;
        if (tag.type == VT_BSTR) {
            V_BSTR(&value) = SysAllocStringLen(tag.text.data(), static_cast<UINT>(tag.text.size()));
            if (!V_BSTR(&value))
                return E_OUTOFMEMORY;
        } else if (tag.type == VT_I4) {
            V_I4(&value) = tag.number;
        } else if (tag.type == VT_BOOL) {
            V_BOOL(&value) = tag.number ? VARIANT_TRUE : VARIANT_FALSE;
        }
        HRESULT hr = bag->Write(tag.name.c_str(), &value);
        VariantClear(&value);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace qxtest
