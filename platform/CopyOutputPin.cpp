#include "CopyOutputPin.h"
#include "MemAllocator.h"
#include "MultiInputCopyFilter.h"
#include <new>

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

CCopyOutputPin::CCopyOutputPin(LPCWSTR objectName, CMultiInputCopyFilter* filter, HRESULT* phr, LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, &filter->m_csFilter, phr, pinName), m_pCopyFilter(filter)
{
    m_pPosition = new (std::nothrow)
        CPosPassThru(L"Seeking pass-through", static_cast<IPin*>(this), phr, static_cast<CSeekingInput*>(filter));
    if (!m_pPosition && phr)
        *phr = E_OUTOFMEMORY;
}

CCopyOutputPin::~CCopyOutputPin()
{
    delete m_pPosition;
}

STDMETHODIMP CCopyOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if ((riid == IID_IMediaSeeking || riid == IID_IMediaPosition) && m_pPosition)
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CCopyOutputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    CCopyInputPin* in = m_pCopyFilter->FirstInput();
    if (!in || !in->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return in->GetConnected()->EnumMediaTypes(ppEnum);
}

HRESULT CCopyOutputPin::CheckMediaType(const CMediaType* pmt)
{
    // While streaming, only the current type can be taken.
    if (!m_pCopyFilter->IsStopped())
        return (IsConnected() && *pmt == m_mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    CCopyInputPin* in = m_pCopyFilter->FirstInput();
    if (!in || !in->IsConnected())
        return S_OK;
    // The first input is connected again with the output's type, so the
    // type must be one that input takes as well as one its upstream gives:
    // Wine's splitter lists decoded Vorbis as float before the PCM it
    // connected with, which the switcher's inputs refuse.
    if (in->CheckMediaType(pmt) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return in->GetConnected()->QueryAccept(pmt);
}

// A connected first input is connected again with the output's type. Where
// that fails, it gets its own type back and the output's connection fails:
// a stream is not lost to a reconnection.
HRESULT CCopyOutputPin::CompleteConnect(IPin* receivePin)
{
    HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
    if (FAILED(hr))
        return hr;
    IFilterGraph* graph = m_pCopyFilter->Graph();
    if (!graph)
        return VFW_E_NOT_IN_GRAPH;
    m_pCopyFilter->OutputConnected();
    CCopyInputPin* in = m_pCopyFilter->FirstInput();
    if (!in || !in->IsConnected())
        return S_OK;
    const CMediaType before = in->CurrentMediaType();
    IPin* upstream = in->GetConnected();
    upstream->AddRef();
    hr = m_pCopyFilter->ReconnectPin(in, &m_mt);
    if (FAILED(hr) && !in->IsConnected())
        graph->ConnectDirect(upstream, in, &before);
    upstream->Release();
    return hr;
}

STDMETHODIMP CCopyOutputPin::Notify(IBaseFilter*, Quality q)
{
    CCopyInputPin* in = m_pCopyFilter->ActiveInput();
    IPin* upstream = in ? in->GetConnected() : nullptr;
    if (!upstream)
        return VFW_E_NOT_CONNECTED;
    IQualityControl* qc = nullptr;
    HRESULT hr = upstream->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&qc));
    if (FAILED(hr))
        return VFW_E_NOT_FOUND;
    hr = qc->Notify(static_cast<IBaseFilter*>(m_pCopyFilter), q);
    qc->Release();
    return hr;
}

// The output's buffers are ours first: taking one and giving it back then
// stays inside the process. A peer that will not take our allocator gets its
// own, or the platform's.
HRESULT CCopyOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator)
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
    return CBaseOutputPin::DecideAllocator(pin, allocator);
}

ALLOCATOR_PROPERTIES CCopyOutputPin::InputBufferNeeds()
{
    ALLOCATOR_PROPERTIES needed = {1, 1, 1, 0};
    for (int i = 0; i < m_pCopyFilter->InputCount(); i++) {
        CCopyInputPin* pin = m_pCopyFilter->Input(i);
        IMemAllocator* allocator = pin->IsConnected() ? pin->PeekAllocator() : nullptr;
        ALLOCATOR_PROPERTIES props = {};
        if (allocator && SUCCEEDED(allocator->GetProperties(&props)))
            RaiseTo(needed, props);
    }
    return needed;
}

// Output buffers that hold a sample of any input, with what the peer asks for.
HRESULT CCopyOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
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

HRESULT CCopyOutputPin::ReplaceOwnAllocator(ALLOCATOR_PROPERTIES* needed)
{
    IMemAllocator* fresh = nullptr;
    HRESULT hr = CMemAllocator::Create(&fresh);
    if (SUCCEEDED(hr))
        hr = DecideBufferSize(fresh, needed);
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
HRESULT CCopyOutputPin::Active()
{
    if (!m_pAllocator || !m_pInputPin)
        return VFW_E_NO_ALLOCATOR;
    ALLOCATOR_PROPERTIES needed = InputBufferNeeds();
    ALLOCATOR_PROPERTIES current = {};
    HRESULT hr = m_pAllocator->GetProperties(&current);
    if (SUCCEEDED(hr) && (current.cBuffers < needed.cBuffers || current.cbBuffer < needed.cbBuffer ||
                          !AlignmentCovers(current.cbAlign, needed.cbAlign))) {
        // What the peer asked for at the connection stays granted.
        RaiseTo(needed, current);
        needed.cbPrefix = current.cbPrefix;
        hr = DecideBufferSize(m_pAllocator, &needed);
        if (hr == VFW_E_BUFFERS_OUTSTANDING && m_bOwnAllocator)
            hr = ReplaceOwnAllocator(&needed);
        if (FAILED(hr))
            return hr;
    }
    return m_pAllocator->Commit();
}
