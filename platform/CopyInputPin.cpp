#include "CopyInputPin.h"
#include "MultiInputCopyFilter.h"

CCopyInputPin::CCopyInputPin(LPCWSTR objectName, CMultiInputCopyFilter* filter, HRESULT* phr, LPCWSTR pinName)
    : CBaseInputPin(objectName, filter, &filter->m_csFilter, phr, pinName), m_pCopyFilter(filter)
{
}

STDMETHODIMP CCopyInputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    CCopyOutputPin* out = m_pCopyFilter->Output();
    if (!out || !out->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return out->GetConnected()->EnumMediaTypes(ppEnum);
}

STDMETHODIMP CCopyInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props)
{
    if (!props)
        return E_POINTER;
    CCopyOutputPin* out = m_pCopyFilter->Output();
    if (out && out->IsConnected() && out->ConnectedMemInputPin())
        return out->ConnectedMemInputPin()->GetAllocatorRequirements(props);
    return E_NOTIMPL;
}

HRESULT CCopyInputPin::CheckMediaType(const CMediaType* pmt)
{
    CCopyOutputPin* out = m_pCopyFilter->Output();
    if (out && out->IsConnected())
        return out->GetConnected()->QueryAccept(pmt);
    return S_OK;
}

// Under the pin lock, as connections change under it. An input's
// connection never touches the output.
HRESULT CCopyInputPin::CompleteConnect(IPin* receivePin)
{
    CAutoLock lock(m_pLock);
    HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
    if (FAILED(hr))
        return hr;
    m_pCopyFilter->InputConnected(this);
    return S_OK;
}

// The output first: without it nothing can be delivered, whatever the state.
HRESULT CCopyInputPin::CheckStreaming()
{
    CCopyOutputPin* out = m_pCopyFilter->Output();
    if (!out || !out->IsConnected())
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = CBaseInputPin::CheckStreaming();
    if (hr == S_OK && m_pCopyFilter->OutputFlushing())
        return S_FALSE;  // another input's flush empties downstream now
    return hr;
}

STDMETHODIMP CCopyInputPin::Receive(IMediaSample* sample)
{
    int ticket = 0;
    HRESULT hr = m_pCopyFilter->AdmitSample(this, &ticket);
    if (hr != S_OK)
        return hr;
    return m_pCopyFilter->ReceiveFrom(this, sample, ticket);
}

STDMETHODIMP CCopyInputPin::EndOfStream()
{
    CAutoLock lock(&m_pCopyFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    return hr == S_OK ? m_pCopyFilter->EndOfStreamFrom(this) : hr;
}

STDMETHODIMP CCopyInputPin::BeginFlush()
{
    return m_pCopyFilter->BeginFlushFrom(this);
}

STDMETHODIMP CCopyInputPin::EndFlush()
{
    return m_pCopyFilter->EndFlushFrom(this);
}

STDMETHODIMP CCopyInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return m_pCopyFilter->NewSegmentFrom(this, start, stop, rate);
}

// Stopping decommits the allocator this pin was given, so that an upstream
// thread waiting in GetBuffer returns, unless the filter upstream still
// streams: it decommits in its own Stop, which a graph makes right after this
// one (downstream filters stop first). Wine's splitter, made to fail
// GetBuffer on every stream just before its Stop, leaves a stream thread stuck
// in its parser and its Stop waiting for that thread for ever. This pin holds
// none of its upstream's buffers, so no upstream thread waits on its account.
HRESULT CCopyInputPin::Inactive()
{
    m_bRunTimeError = FALSE;
    m_bFlushing = FALSE;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    return m_bUpstreamStreams ? S_OK : m_pAllocator->Decommit();
}
