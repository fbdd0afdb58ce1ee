#include "tests/kit/SubtitleStandIn.h"
#include <new>
#include <string>

namespace qxtest {

const wchar_t kSubtitleFilterName[] = L"DirectVobSub (auto-loading version)";

namespace {
const CLSID kClsidSubtitleStandIn = {0x7d0c1a56, 0x3b2e, 0x4f61, {0x9a, 0x40, 0x15, 0x6e, 0x2c, 0x81, 0xd3, 0x10}};
}

SubtitleStandIn::SubtitleStandIn(int streams, bool offersStreamSelect)
    : CBaseFilter(L"SubtitleStandIn", nullptr, &m_lock, kClsidSubtitleStandIn),
      m_streams(streams),
      m_bOffersStreamSelect(offersStreamSelect)
{
}

SubtitleStandIn::~SubtitleStandIn() = default;

ComRef<SubtitleStandIn> SubtitleStandIn::Create(int streams, bool offersStreamSelect)
{
    SubtitleStandIn* filter = new (std::nothrow) SubtitleStandIn(streams, offersStreamSelect);
    return ComRef<SubtitleStandIn>::Share(filter);
}

STDMETHODIMP SubtitleStandIn::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (m_bOffersStreamSelect && riid == IID_IAMStreamSelect)
        return GetInterface(static_cast<IAMStreamSelect*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

void SubtitleStandIn::Record(SubtitleCall::Kind kind, LONG index, DWORD flags)
{
    CAutoLock hold(&m_lock);
    SubtitleCall call;
    call.kind = kind;
    call.index = index;
    call.flags = flags;
    m_calls.push_back(call);
}

STDMETHODIMP SubtitleStandIn::Count(DWORD* count)
{
    Record(SubtitleCall::Count, 0, 0);
    if (!count)
        return E_POINTER;
    *count = static_cast<DWORD>(m_streams);
    return S_OK;
}

STDMETHODIMP SubtitleStandIn::Info(LONG index, AM_MEDIA_TYPE** mediaType, DWORD* flags, LCID* lcid, DWORD* group,
                                   WCHAR** name, IUnknown** object, IUnknown** unk)
{
    Record(SubtitleCall::Info, index, 0);
    if (index < 0 || index >= m_streams)
        return S_FALSE;
    if (mediaType) {
        AM_MEDIA_TYPE* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        if (!type)
            return E_OUTOFMEMORY;
        ZeroMemory(type, sizeof *type);
        type->majortype = MEDIATYPE_Text;
        *mediaType = type;
    }
    if (flags)
        *flags = index == EnabledStream() ? AMSTREAMSELECTINFO_ENABLED : 0;
    if (lcid)
        *lcid = 0x400 + index;
    if (group)
        *group = kSubtitleGroup;
    if (name) {
        std::wstring text = L"Subtitle " + std::to_wstring(index + 1);
        size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        *name = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
        if (*name)
            memcpy(*name, text.c_str(), bytes);
    }
    if (object)
        *object = nullptr;
    if (unk)
        *unk = nullptr;
    return S_OK;
}

STDMETHODIMP SubtitleStandIn::Enable(LONG index, DWORD flags)
{
    Record(SubtitleCall::Enable, index, flags);
    if (index < 0 || index >= m_streams)
        return E_INVALIDARG;
    CAutoLock hold(&m_lock);
    m_enabled = index;
    return S_OK;
}

std::vector<SubtitleCall> SubtitleStandIn::Calls() const
{
    CAutoLock hold(&m_lock);
    return m_calls;
}

void SubtitleStandIn::ClearCalls()
{
    CAutoLock hold(&m_lock);
    m_calls.clear();
}

LONG SubtitleStandIn::EnabledStream() const
{
    CAutoLock hold(&m_lock);
    return m_enabled;
}

}  // namespace qxtest
