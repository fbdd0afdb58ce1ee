/*
 * Extends the connection logic of CBasePin with the choice of an allocator and the delivery of
 * samples, flushes and segments downstream. The connection hooks and the Active and Inactive state
 * hooks are overridden for this, and the allocator and the peer's input interface are shared
 * through two protected pointers that start out null.
 */
#pragma once
#include "BasePin.h"

// An output pin that delivers samples to its peer's IMemInputPin through an
// allocator agreed at connection time.
class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName);
    ~CBaseOutputPin() override;

    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
    // Pure, so a concrete output pin must supply its own buffer sizing.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    virtual HRESULT InitAllocator(IMemAllocator** allocator);

    HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags);
    HRESULT Deliver(IMediaSample* sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // An output pin receives none of these from upstream.
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

    // Neither this nor ConnectedMemInputPin adds a reference, so a caller that keeps the pointer
    // must take its own. Either can be null, and callers have to test for that.
    IMemAllocator* PeekAllocator() const { return m_pAllocator; }
    IMemInputPin* ConnectedMemInputPin() const { return m_pInputPin; }

protected:
    IMemAllocator* m_pAllocator = nullptr;
    IMemInputPin* m_pInputPin = nullptr;
};
