#include "tests/kit/RefusingSink.h"
#include <new>

namespace qxtest {

namespace {
const CLSID kClsidRefusingSink = {0x5b1f6e2a, 0x8c47, 0x4d0e, {0xa3, 0x19, 0x62, 0xd4, 0x0b, 0x7e, 0x91, 0xc5}};
}

RefusingSink::Pin::Pin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(L"RefusingSinkPin", filter, lock, phr, L"In")
{
}

HRESULT RefusingSink::Pin::CheckMediaType(const CMediaType* pmt)
{
    return pmt->majortype == MEDIATYPE_Audio && pmt->subtype == MEDIASUBTYPE_PCM ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP RefusingSink::Pin::Receive(IMediaSample* sample)
{
    return sample ? E_NOINTERFACE : E_POINTER;
}

RefusingSink::RefusingSink() : CBaseFilter(L"RefusingSink", nullptr, &m_lock, kClsidRefusingSink) {}

RefusingSink::~RefusingSink() = default;

ComRef<RefusingSink> RefusingSink::Create()
{
    RefusingSink* sink = new (std::nothrow) RefusingSink();
    if (!sink)
        return {};
    ComRef<RefusingSink> ref = ComRef<RefusingSink>::Share(sink);
    HRESULT hr = S_OK;
    sink->m_pin.reset(new (std::nothrow) Pin(sink, &sink->m_lock, &hr));
    if (!sink->m_pin || FAILED(hr))
        return {};
    return ref;
}

CBasePin* RefusingSink::GetPin(int n)
{
    return n == 0 ? m_pin.get() : nullptr;
}

}  // namespace qxtest
