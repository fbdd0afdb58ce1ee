#pragma once
#include "BaseOutputPin.h"

namespace qxtest {

// An output pin that offers and accepts exactly one media type, and asks its
// allocator for a few buffers of at least a given size, or more if the
// downstream pin asks for more.
class SingleTypeOutputPin : public CBaseOutputPin {
public:
    SingleTypeOutputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
                        const CMediaType& type, long minBufferBytes);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    const CMediaType& OfferedType() const { return m_type; }

private:
    CMediaType m_type;
    long m_minBufferBytes;
};

}  // namespace qxtest
