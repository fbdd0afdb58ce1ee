#include "BaseInputPin.h"
#include "BaseFilter.h"

CBaseInputPin::CBaseInputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                             LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, phr, pinName, PINDIR_INPUT)
{
}

CBaseInputPin::~CBaseInputPin()
{
    if (m_pAllocator)
        m_pAllocator->Release();
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMemInputPin)
        return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

void CBaseInputPin::ReplaceAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    if (allocator)
        allocator->AddRef();
    if (m_pAllocator)
        m_pAllocator->Release();
    m_pAllocator = allocator;
    m_bReadOnly = readOnly;
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** allocator)
{
    if (!allocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_pAllocator) {
        HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IMemAllocator, reinterpret_cast<void**>(&m_pAllocator));
        if (FAILED(hr)) {
            *allocator = nullptr;
            return hr;
        }
    }
    *allocator = m_pAllocator;
    m_pAllocator->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    if (!allocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    ReplaceAllocator(allocator, readOnly);
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*)
{
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::CheckStreaming()
{
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

// Fills props from a sample that has no IMediaSample2; an attached type is
// judged here and freed, since only whether it is admitted matters.
bool CBaseInputPin::ReadPlainSampleProps(IMediaSample* sample)
{
    AM_SAMPLE2_PROPERTIES& props = m_SampleProps;
    props = {};
    props.cbData = sizeof(props);
    props.dwStreamId = AM_STREAM_MEDIA;
    if (sample->IsDiscontinuity() == S_OK)
        props.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
    if (sample->IsPreroll() == S_OK)
        props.dwSampleFlags |= AM_SAMPLE_PREROLL;
    if (sample->IsSyncPoint() == S_OK)
        props.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
    if (SUCCEEDED(sample->GetTime(&props.tStart, &props.tStop)))
        props.dwSampleFlags |= AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
    sample->GetPointer(&props.pbBuffer);
    props.lActual = sample->GetActualDataLength();
    props.cbBuffer = sample->GetSize();
    AM_MEDIA_TYPE* attached = nullptr;
    if (sample->GetMediaType(&attached) != S_OK || !attached)
        return false;
    props.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
    CMediaType type(*attached);
    DeleteMediaType(attached);
    return CheckMediaType(&type) != S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;

    bool typeRefused = false;
    IMediaSample2* sample2 = nullptr;
    if (SUCCEEDED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)))) {
        // The type pointer in the properties stays valid while the sample lives.
        hr = sample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        sample2->Release();
        if (FAILED(hr))
            return hr;
        // Types are rare on samples: the copy is made only for one that has one.
        if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType) {
            CMediaType type(*m_SampleProps.pMediaType);
            typeRefused = CheckMediaType(&type) != S_OK;
        }
    } else {
        typeRefused = ReadPlainSampleProps(sample);
    }

    if (typeRefused) {
        // A type we cannot take mid-stream ends this input's stream for good.
        m_bRunTimeError = TRUE;
        EndOfStream();
        m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
        return VFW_E_INVALIDMEDIATYPE;
    }
    return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed)
{
    if (!samples || !processed)
        return E_POINTER;
    HRESULT hr = S_OK;
    *processed = 0;
    while (count-- > 0) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK)
            break;
        (*processed)++;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock()
{
    return S_OK;
}

STDMETHODIMP CBaseInputPin::BeginFlush()
{
    CAutoLock lock(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush()
{
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    m_bRunTimeError = FALSE;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect()
{
    if (m_pAllocator) {
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

// Stopping decommits the allocator this pin was given, so that an upstream
// thread waiting in GetBuffer returns. An upstream filter that still streams
// decommits it in its own Stop, which a graph makes right after this one
// (downstream filters stop first): Wine's splitter, made to fail GetBuffer on
// every stream just before its Stop, leaves a stream thread stuck in its
// parser and its Stop waiting for that thread for ever. This pin holds none of
// its upstream's buffers, so no upstream thread waits on its account.
HRESULT CBaseInputPin::Inactive()
{
    m_bRunTimeError = FALSE;
    m_bFlushing = FALSE;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    return UpstreamStreams() ? S_OK : m_pAllocator->Decommit();
}

bool CBaseInputPin::UpstreamStreams() const
{
    IPin* peer = m_Connected;
    PIN_INFO info = {};
    if (!peer || FAILED(peer->QueryPinInfo(&info)) || !info.pFilter)
        return false;
    FILTER_STATE state = State_Stopped;
    HRESULT hr = info.pFilter->GetState(0, &state);
    info.pFilter->Release();
    return SUCCEEDED(hr) && state != State_Stopped;
}
