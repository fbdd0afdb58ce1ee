#include "TransInPlaceFilter.h"
#include "MemAllocator.h"
#include <cstring>

namespace {

// The smallest alignment that is a multiple of both: 12-byte blocks and a
// peer's 8 make 24. Nonsense below 1 counts as 1.
LONG CommonAlignment(LONG a, LONG b)
{
    a = a > 0 ? a : 1;
    b = b > 0 ? b : 1;
    LONG x = a, y = b;
    while (y != 0) {
        LONG r = x % y;
        x = y;
        y = r;
    }
    return a / x * b;
}

// Whether a buffer aligned to `granted` is aligned to `wanted` too.
bool AlignmentCovers(LONG granted, LONG wanted)
{
    return granted > 0 && (wanted <= 1 || granted % wanted == 0);
}

// Raises the buffer count and size in props to at least other's, and the
// alignment to one that serves both.
void RaiseTo(ALLOCATOR_PROPERTIES& props, const ALLOCATOR_PROPERTIES& other)
{
    props.cBuffers = other.cBuffers > props.cBuffers ? other.cBuffers : props.cBuffers;
    props.cbBuffer = other.cbBuffer > props.cbBuffer ? other.cbBuffer : props.cbBuffer;
    props.cbAlign = CommonAlignment(props.cbAlign, other.cbAlign);
}

}  // namespace

// ---- input pin ----

CTransInPlaceInputPin::CTransInPlaceInputPin(LPCWSTR objectName, CTransInPlaceFilter* filter, HRESULT* phr,
                                             LPCWSTR pinName)
    : CTransformInputPin(objectName, filter, phr, pinName), m_pTIPFilter(filter)
{
}

STDMETHODIMP CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    if (!out || !out->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return out->GetConnected()->EnumMediaTypes(ppEnum);
}

// Every input hands its upstream an allocator of its own and keeps the one its
// upstream insists on: the streams of a splitter then never wait for each
// other's buffers, nor for the buffers that the renderer holds. Accepted
// samples are copied into the output's buffers.
STDMETHODIMP CTransInPlaceInputPin::GetAllocator(IMemAllocator** allocator)
{
    return CTransformInputPin::GetAllocator(allocator);
}

STDMETHODIMP CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    if (!allocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    ReplaceAllocator(allocator, readOnly);
    return S_OK;
}

STDMETHODIMP CTransInPlaceInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props)
{
    if (!props)
        return E_POINTER;
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    if (out && out->IsConnected() && out->ConnectedMemInputPin())
        return out->ConnectedMemInputPin()->GetAllocatorRequirements(props);
    return E_NOTIMPL;
}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* pmt)
{
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    if (out && out->IsConnected())
        return out->GetConnected()->QueryAccept(pmt);
    return S_OK;
}

// ---- output pin ----

CTransInPlaceOutputPin::CTransInPlaceOutputPin(LPCWSTR objectName, CTransInPlaceFilter* filter, HRESULT* phr,
                                               LPCWSTR pinName)
    : CTransformOutputPin(objectName, filter, phr, pinName), m_pTIPFilter(filter)
{
}

STDMETHODIMP CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    CTransInPlaceInputPin* in = m_pTIPFilter->InputPin();
    if (!in || !in->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return in->GetConnected()->EnumMediaTypes(ppEnum);
}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* pmt)
{
    CTransInPlaceInputPin* in = m_pTIPFilter->InputPin();
    // While streaming on separate allocators, only the current type can be taken.
    if (!m_pTIPFilter->IsStopped() && in && in->PeekAllocator() != m_pAllocator)
        return (IsConnected() && *pmt == m_mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    if (in && in->IsConnected())
        return in->GetConnected()->QueryAccept(pmt);
    return S_OK;
}

// The output's buffers are ours first: taking one and giving it back then
// stays inside the process. A peer that will not take our allocator gets its
// own, or the platform's.
HRESULT CTransInPlaceOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator)
{
    if (!pin || !allocator)
        return E_POINTER;
    if (*allocator) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    m_bOwnAllocator = false;
    ALLOCATOR_PROPERTIES request = {};
    pin->GetAllocatorRequirements(&request);
    if (request.cbAlign == 0)
        request.cbAlign = 1;
    HRESULT hr = CMemAllocator::Create(allocator);
    if (SUCCEEDED(hr))
        hr = DecideBufferSize(*allocator, &request);
    if (SUCCEEDED(hr))
        hr = pin->NotifyAllocator(*allocator, FALSE);
    if (SUCCEEDED(hr)) {
        m_bOwnAllocator = true;
        return S_OK;
    }
    if (*allocator) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    return CTransformOutputPin::DecideAllocator(pin, allocator);
}

HRESULT CTransInPlaceOutputPin::ReplaceOwnAllocator(ALLOCATOR_PROPERTIES* needed)
{
    IMemAllocator* fresh = nullptr;
    HRESULT hr = CMemAllocator::Create(&fresh);
    if (SUCCEEDED(hr))
        hr = m_pTIPFilter->DecideBufferSize(fresh, needed);
    if (SUCCEEDED(hr))
        hr = m_pInputPin->NotifyAllocator(fresh, FALSE);
    if (FAILED(hr)) {
        if (fresh)
            fresh->Release();
        return hr;
    }
    // The buffers still out keep the old allocator alive until they come back.
    m_pAllocator->Release();
    m_pAllocator = fresh;
    return S_OK;
}

// Inputs may have connected after this pin, with larger buffers: each start
// fits the output's buffers to them before they are committed. Buffers the
// peer still holds forbid a resize: our own allocator is then replaced, the
// peer's is refused with the reason.
HRESULT CTransInPlaceOutputPin::Active()
{
    if (!m_pAllocator || !m_pInputPin)
        return VFW_E_NO_ALLOCATOR;
    ALLOCATOR_PROPERTIES needed = m_pTIPFilter->InputBufferNeeds();
    ALLOCATOR_PROPERTIES current = {};
    HRESULT hr = m_pAllocator->GetProperties(&current);
    if (SUCCEEDED(hr) && (current.cBuffers < needed.cBuffers || current.cbBuffer < needed.cbBuffer ||
                          !AlignmentCovers(current.cbAlign, needed.cbAlign))) {
        // What the peer asked for at the connection stays granted.
        RaiseTo(needed, current);
        needed.cbPrefix = current.cbPrefix;
        hr = m_pTIPFilter->DecideBufferSize(m_pAllocator, &needed);
        if (hr == VFW_E_BUFFERS_OUTSTANDING && m_bOwnAllocator)
            hr = ReplaceOwnAllocator(&needed);
        if (FAILED(hr))
            return hr;
    }
    return m_pAllocator->Commit();
}

// ---- filter ----

CTransInPlaceFilter::CTransInPlaceFilter(LPCWSTR name, LPUNKNOWN outer, REFCLSID clsid, HRESULT*)
    : CTransformFilter(name, outer, clsid)
{
}

ALLOCATOR_PROPERTIES CTransInPlaceFilter::InputBufferNeeds()
{
    ALLOCATOR_PROPERTIES needed = {1, 1, 1, 0};
    int count = GetPinCount();
    for (int i = 0; i < count; i++) {
        CBasePin* pin = GetPin(i);
        if (!pin || pin == m_pOutput || !pin->IsConnected())
            continue;
        IMemAllocator* allocator = static_cast<CBaseInputPin*>(pin)->PeekAllocator();
        ALLOCATOR_PROPERTIES props = {};
        if (!allocator || FAILED(allocator->GetProperties(&props)))
            continue;
        RaiseTo(needed, props);
    }
    return needed;
}

// Output buffers that hold a sample of any input, with what the peer asks for.
HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    if (!allocator || !request)
        return E_POINTER;
    ALLOCATOR_PROPERTIES wanted = InputBufferNeeds();
    RaiseTo(wanted, *request);
    wanted.cbPrefix = request->cbPrefix > 0 ? request->cbPrefix : 0;
    ALLOCATOR_PROPERTIES granted = {};
    HRESULT hr = allocator->SetProperties(&wanted, &granted);
    if (FAILED(hr))
        return hr;
    if (granted.cBuffers < wanted.cBuffers || granted.cbBuffer < wanted.cbBuffer ||
        !AlignmentCovers(granted.cbAlign, wanted.cbAlign))
        return E_FAIL;
    return S_OK;
}

HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION dir, IPin*)
{
    if (!m_pGraph)
        return VFW_E_NOT_IN_GRAPH;
    if (dir == PINDIR_OUTPUT) {
        if (m_pInput && m_pInput->IsConnected())
            return ReconnectPin(m_pInput, &m_pOutput->CurrentMediaType());
        return S_OK;
    }
    if (m_pOutput && m_pOutput->IsConnected() && m_pInput->CurrentMediaType() != m_pOutput->CurrentMediaType())
        return ReconnectPin(m_pOutput, &m_pInput->CurrentMediaType());
    return S_OK;
}

bool CTransInPlaceFilter::UsingDifferentAllocators() const
{
    return InputPin()->PeekAllocator() != OutputPin()->PeekAllocator();
}

IMediaSample* CTransInPlaceFilter::Copy(IMediaSample* source)
{
    const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    REFERENCE_TIME start = props->tStart, stop = props->tStop;
    bool timed = (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) != 0;
    IMediaSample* dest = nullptr;
    HRESULT hr = OutputPin()->GetDeliveryBuffer(&dest, timed ? &start : nullptr, timed ? &stop : nullptr, 0);
    if (FAILED(hr) || !dest)
        return nullptr;

    BYTE* from = nullptr;
    BYTE* to = nullptr;
    long length = source->GetActualDataLength();
    if (FAILED(source->GetPointer(&from)) || FAILED(dest->GetPointer(&to)) || length > dest->GetSize() || length < 0) {
        dest->Release();
        return nullptr;
    }
    memcpy(to, from, static_cast<size_t>(length));
    dest->SetActualDataLength(length);
    if (timed)
        dest->SetTime(&start, (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &stop : nullptr);
    dest->SetSyncPoint((props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) ? TRUE : FALSE);
    dest->SetDiscontinuity((props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) ? TRUE : FALSE);
    dest->SetPreroll((props->dwSampleFlags & AM_SAMPLE_PREROLL) ? TRUE : FALSE);
    if (props->dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
        if (props->pMediaType) {
            dest->SetMediaType(props->pMediaType);
        } else {
            // A sample without IMediaSample2 lends no type pointer: ask it.
            AM_MEDIA_TYPE* attached = nullptr;
            if (source->GetMediaType(&attached) == S_OK && attached) {
                dest->SetMediaType(attached);
                DeleteMediaType(attached);
            }
        }
    }
    LONGLONG mediaStart, mediaStop;
    if (source->GetMediaTime(&mediaStart, &mediaStop) == S_OK)
        dest->SetMediaTime(&mediaStart, &mediaStop);
    return dest;
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* sample)
{
    const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(sample);

    bool copied = false;
    if (UsingDifferentAllocators()) {
        sample = Copy(sample);
        if (!sample)
            return m_bStopping ? VFW_E_WRONG_STATE : E_UNEXPECTED;
        copied = true;
    }
    HRESULT hr = Transform(sample);
    if (hr == S_OK)
        hr = m_pOutput->Deliver(sample);
    else if (hr == S_FALSE)
        hr = S_OK;  // the transform chose to drop this one
    if (copied)
        sample->Release();
    return hr;
}
