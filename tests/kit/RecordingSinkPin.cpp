#include "tests/kit/RecordingSinkPin.h"
#include "BaseFilter.h"
#include <new>

namespace qxtest {

RecordingSinkPin::RecordingSinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, TypeFilter accepts)
    : CBaseInputPin(L"RecordingSinkPin", filter, lock, phr, L"In"), m_accepts(std::move(accepts))
{
}

HRESULT RecordingSinkPin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    return m_accepts && m_accepts(*pmt) ? S_OK : S_FALSE;
}

STDMETHODIMP RecordingSinkPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (IsFlushing()) {
        CAutoLock lock(&m_recordLock);
        m_arrivalsWhileFlushing++;
        return S_FALSE;
    }

    ReceivedSample record;
    BYTE* data = nullptr;
    long length = sample->GetActualDataLength();
    if (FAILED(sample->GetPointer(&data)) || length < 0 || length > sample->GetSize())
        return E_INVALIDARG;
    record.data = data;
    record.timeResult = sample->GetTime(&record.start, &record.stop);
    AM_MEDIA_TYPE* attached = nullptr;
    if (sample->GetMediaType(&attached) == S_OK && attached) {
        record.hasMediaType = true;
        record.mediaType = *attached;
    }
    DeleteMediaType(attached);
    record.syncPoint = sample->IsSyncPoint() == S_OK;
    record.preroll = sample->IsPreroll() == S_OK;
    record.discontinuity = sample->IsDiscontinuity() == S_OK;

    CAutoLock lock(&m_recordLock);
    try {
        if (length > 0)
            record.bytes.assign(data, data + length);
        m_samples.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP RecordingSinkPin::EndOfStream()
{
    CAutoLock lock(&m_recordLock);
    m_endOfStreams++;
    return S_OK;
}

STDMETHODIMP RecordingSinkPin::BeginFlush()
{
    HRESULT hr = CBaseInputPin::BeginFlush();
    CAutoLock lock(&m_recordLock);
    m_beginFlushes++;
    return hr;
}

STDMETHODIMP RecordingSinkPin::EndFlush()
{
    HRESULT hr = CBaseInputPin::EndFlush();
    CAutoLock lock(&m_recordLock);
    m_endFlushes++;
    return hr;
}

STDMETHODIMP RecordingSinkPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    HRESULT hr = CBaseInputPin::NewSegment(start, stop, rate);
    CAutoLock lock(&m_recordLock);
    ReceivedSegment segment;
    segment.start = start;
    segment.stop = stop;
    segment.rate = rate;
    try {
        m_segments.push_back(segment);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return hr;
}

std::vector<ReceivedSample> RecordingSinkPin::Samples() const
{
    CAutoLock lock(&m_recordLock);
    return m_samples;
}

std::vector<ReceivedSegment> RecordingSinkPin::Segments() const
{
    CAutoLock lock(&m_recordLock);
    return m_segments;
}

int RecordingSinkPin::EndOfStreamCount() const
{
    CAutoLock lock(&m_recordLock);
    return m_endOfStreams;
}

int RecordingSinkPin::BeginFlushCount() const
{
    CAutoLock lock(&m_recordLock);
    return m_beginFlushes;
}

int RecordingSinkPin::EndFlushCount() const
{
    CAutoLock lock(&m_recordLock);
    return m_endFlushes;
}

int RecordingSinkPin::ArrivalsWhileFlushing() const
{
    CAutoLock lock(&m_recordLock);
    return m_arrivalsWhileFlushing;
}

void RecordingSinkPin::ClearRecords()
{
    CAutoLock lock(&m_recordLock);
    m_arrivalsWhileFlushing = 0;
    m_samples.clear();
    m_segments.clear();
    m_endOfStreams = 0;
    m_beginFlushes = 0;
    m_endFlushes = 0;
}

}  // namespace qxtest
