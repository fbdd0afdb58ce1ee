#pragma once
#include "BasePin.h"
#include <atomic>

// An input pin that takes samples through IMemInputPin: it keeps the allocator it is
// notified of, the flushing and run-time error states, and the last sample's properties.
class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
    STDMETHODIMP ReceiveCanBlock() override;

    // IPin
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    HRESULT BreakConnect() override;
    HRESULT Inactive() override;
    virtual HRESULT CheckStreaming();

    IMemAllocator* PeekAllocator() const { return m_pAllocator; }
    const AM_SAMPLE2_PROPERTIES* SampleProps() const { return &m_SampleProps; }
    bool IsFlushing() const { return m_bFlushing; }
    bool IsReadOnly() const { return m_bReadOnly; }

protected:
    void ReplaceAllocator(IMemAllocator* allocator, BOOL readOnly);
    // Whether the filter upstream of this pin is paused or running.
    bool UpstreamStreams() const;
    // True when the sample carries a type this pin does not admit.
    bool ReadPlainSampleProps(IMediaSample* sample);

    IMemAllocator* m_pAllocator = nullptr;
    // Read by the streaming thread while control threads change them.
    std::atomic<BOOL> m_bReadOnly{FALSE};
    std::atomic<BOOL> m_bFlushing{FALSE};
    std::atomic<BOOL> m_bRunTimeError{FALSE};
    AM_SAMPLE2_PROPERTIES m_SampleProps = {};
};
