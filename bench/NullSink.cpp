/*
 * Builds a filter with one input pin that takes PCM audio, counts the samples the base pin accepts
 * and keeps none.
 */
#include "bench/NullSink.h"
#include <new>

namespace qxbench {

namespace {
const CLSID kClsidNullSink = {0x4b7e2d10, 0x91c3, 0x4a52, {0x8e, 0x6f, 0x30, 0x2a, 0x7d, 0x15, 0xc4, 0x02}};
}

NullSinkPin::NullSinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(L"NullSinkPin", filter, lock, phr, L"In")
{
}

HRESULT NullSinkPin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    return pmt->majortype == MEDIATYPE_Audio && pmt->subtype == MEDIASUBTYPE_PCM ? S_OK : S_FALSE;
}

STDMETHODIMP NullSinkPin::Receive(IMediaSample* sample)
{
    HRESULT hr = CBaseInputPin::Receive(sample);
    // S_FALSE, which the base pin returns while flushing, is a success code too, so only an exact
    // S_OK counts.
    if (hr == S_OK)
        m_received++;
    return hr;
}

NullSink::NullSink() : CBaseFilter(L"NullSink", nullptr, &m_lock, kClsidNullSink) {}

NullSink::~NullSink() = default;

qxtest::ComRef<NullSink> NullSink::Create()
{
    NullSink* sink = new (std::nothrow) NullSink();
    if (!sink)
        return {};
    // The base class starts its reference count at zero, so this first reference is taken before
    // the pin is made; a failure below then drops the sink with it.
    qxtest::ComRef<NullSink> ref = qxtest::ComRef<NullSink>::Share(sink);
    HRESULT hr = S_OK;
    sink->m_pin.reset(new (std::nothrow) NullSinkPin(sink, &sink->m_lock, &hr));
    if (!sink->m_pin || FAILED(hr))
        return {};
    return ref;
}

CBasePin* NullSink::GetPin(int n)
{
    return n == 0 ? m_pin.get() : nullptr;
}

qxtest::ComRef<IPin> NullSink::InputRef() const
{
    return qxtest::ComRef<IPin>::Share(m_pin.get());
}

}  // namespace qxbench
