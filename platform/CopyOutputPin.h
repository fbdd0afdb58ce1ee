#pragma once
#include "BaseOutputPin.h"

class CMultiInputCopyFilter;
class CPosPassThru;

// The one output of a filter whose inputs feed it through copies. Its types
// are those of the first input's upstream that the first input takes too;
// its buffers hold a sample of any input, in an allocator of the module's
// own unless the peer refuses it; its seeking goes to the upstream of the
// input the filter names.
class CCopyOutputPin : public CBaseOutputPin {
public:
    CCopyOutputPin(LPCWSTR objectName, CMultiInputCopyFilter* filter, HRESULT* phr, LPCWSTR pinName);
    ~CCopyOutputPin() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    // Quality messages go upstream through the input that seeking follows.
    STDMETHODIMP Notify(IBaseFilter* sender, Quality q) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override;

private:
    // The largest buffers and count among the connected inputs' allocators,
    // aligned for every one of them.
    ALLOCATOR_PROPERTIES InputBufferNeeds();
    // Buffers of the needed size in a new allocator of our own, when the
    // current one cannot be resized while the peer still holds its buffers.
    HRESULT ReplaceOwnAllocator(ALLOCATOR_PROPERTIES* needed);

    CMultiInputCopyFilter* m_pCopyFilter;
    // Made with the pin, not on the first request: renderers ask for seeking on
    // their streaming threads, where taking the filter lock to create it could
    // deadlock against Stop, which holds that lock while it waits for streaming.
    CPosPassThru* m_pPosition = nullptr;
    bool m_bOwnAllocator = false;
};
