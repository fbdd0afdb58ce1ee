#pragma once
#include "BaseInputPin.h"
#include <atomic>

class CMultiInputCopyFilter;

// One input of a filter whose inputs all feed one output through copies.
// Each input keeps its own allocator, flushing and run-time error state and
// its own receive checks; what it takes it hands to the filter by name.
class CCopyInputPin : public CBaseInputPin {
public:
    CCopyInputPin(LPCWSTR objectName, CMultiInputCopyFilter* filter, HRESULT* phr, LPCWSTR pinName);

    // IPin and IMemInputPin
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT CheckStreaming() override;
    HRESULT Inactive() override;

    // This input's own checks of a sample: state, flushing, error, type.
    HRESULT CheckSample(IMediaSample* sample) { return CBaseInputPin::Receive(sample); }

    // Whether the filter upstream streams, asked before a Stop takes the
    // filter lock and kept here for Inactive.
    void KeepUpstreamStreams(bool streams) { m_bUpstreamStreams = streams; }

protected:
    CMultiInputCopyFilter* m_pCopyFilter;

private:
    std::atomic<bool> m_bUpstreamStreams{true};
};
