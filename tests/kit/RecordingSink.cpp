#include "tests/kit/RecordingSink.h"
#include "tests/kit/MediaTypes.h"
#include <new>

namespace qxtest {

namespace {
const CLSID kClsidRecordingSink = {0x7d0c1a56, 0x3b2e, 0x4f61, {0x9a, 0x40, 0x15, 0x6e, 0x2c, 0x81, 0xd3, 0x02}};
}

TypeFilter AcceptsPcm()
{
    return [](const AM_MEDIA_TYPE& mt) { return mt.majortype == MEDIATYPE_Audio && mt.subtype == MEDIASUBTYPE_PCM; };
}

TypeFilter AcceptsAnything()
{
    return [](const AM_MEDIA_TYPE&) { return true; };
}

TypeFilter AcceptsExactly(const AM_MEDIA_TYPE& type)
{
    CMediaType only(type);
    return [only](const AM_MEDIA_TYPE& mt) { return SameMediaType(only, mt); };
}

RecordingSink::RecordingSink() : CBaseFilter(L"RecordingSink", nullptr, &m_lock, kClsidRecordingSink) {}

RecordingSink::~RecordingSink() = default;

ComRef<RecordingSink> RecordingSink::Create(TypeFilter accepts)
{
    RecordingSink* sink = new (std::nothrow) RecordingSink();
    if (!sink)
        return {};
    ComRef<RecordingSink> ref = ComRef<RecordingSink>::Share(sink);
    HRESULT hr = S_OK;
    sink->m_pin.reset(new (std::nothrow) RecordingSinkPin(sink, &sink->m_lock, &hr, std::move(accepts)));
    if (!sink->m_pin || FAILED(hr))
        return {};
    return ref;
}

CBasePin* RecordingSink::GetPin(int n)
{
    return n == 0 ? m_pin.get() : nullptr;
}

ComRef<IPin> RecordingSink::InputRef() const
{
    return ComRef<IPin>::Share(m_pin.get());
}

}  // namespace qxtest
