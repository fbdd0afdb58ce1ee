#pragma once
#include "TransformFilter.h"

class CTransInPlaceFilter;

// Input pin of a filter that works on samples where they lie. Each input keeps
// an allocator apart from every other stream's; the filter copies what passes
// into the output's buffers.
class CTransInPlaceInputPin : public CTransformInputPin {
public:
    CTransInPlaceInputPin(LPCWSTR objectName, CTransInPlaceFilter* filter, HRESULT* phr, LPCWSTR pinName);

    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;

protected:
    CTransInPlaceFilter* m_pTIPFilter;
};

class CTransInPlaceOutputPin : public CTransformOutputPin {
public:
    CTransInPlaceOutputPin(LPCWSTR objectName, CTransInPlaceFilter* filter, HRESULT* phr, LPCWSTR pinName);

    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
    HRESULT Active() override;

protected:
    CTransInPlaceFilter* m_pTIPFilter;

private:
    // Buffers of the needed size in a new allocator of our own, when the
    // current one cannot be resized while the peer still holds its buffers.
    HRESULT ReplaceOwnAllocator(ALLOCATOR_PROPERTIES* needed);
    bool m_bOwnAllocator = false;
};

class CTransInPlaceFilter : public CTransformFilter {
public:
    CTransInPlaceFilter(LPCWSTR name, LPUNKNOWN outer, REFCLSID clsid, HRESULT* phr);

    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int, CMediaType*) override { return E_UNEXPECTED; }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT CompleteConnect(PIN_DIRECTION dir, IPin* receivePin) override;
    HRESULT Receive(IMediaSample* sample) override;
    virtual HRESULT Transform(IMediaSample* sample) = 0;

    // The largest buffers, count and alignment among the connected inputs' allocators.
    ALLOCATOR_PROPERTIES InputBufferNeeds();
    CTransInPlaceInputPin* InputPin() const { return static_cast<CTransInPlaceInputPin*>(m_pInput); }
    CTransInPlaceOutputPin* OutputPin() const { return static_cast<CTransInPlaceOutputPin*>(m_pOutput); }

protected:
    bool UsingDifferentAllocators() const;
    IMediaSample* Copy(IMediaSample* source);

private:
    using CTransformFilter::Transform;
};
