#include "tests/kit/SingleTypeOutputPin.h"

namespace qxtest {

namespace {
const long kBufferCount = 4;
}  // namespace

SingleTypeOutputPin::SingleTypeOutputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                                         LPCWSTR name, const CMediaType& type, long minBufferBytes)
    : CBaseOutputPin(objectName, filter, lock, phr, name), m_type(type), m_minBufferBytes(minBufferBytes)
{
}

HRESULT SingleTypeOutputPin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    return *pmt == m_type ? S_OK : S_FALSE;
}

HRESULT SingleTypeOutputPin::GetMediaType(int position, CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(m_type);
}

HRESULT SingleTypeOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    if (!allocator || !request)
        return E_POINTER;
    ALLOCATOR_PROPERTIES wanted = *request;
    if (wanted.cBuffers < kBufferCount)
        wanted.cBuffers = kBufferCount;
    if (wanted.cbBuffer < m_minBufferBytes)
        wanted.cbBuffer = m_minBufferBytes;
    if (wanted.cbAlign < 1)
        wanted.cbAlign = 1;
    ALLOCATOR_PROPERTIES granted = {};
    HRESULT hr = allocator->SetProperties(&wanted, &granted);
    if (FAILED(hr))
        return hr;
    return granted.cbBuffer < wanted.cbBuffer ? E_FAIL : S_OK;
}

}  // namespace qxtest
