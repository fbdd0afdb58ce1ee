/*
 * Receives the stream for TestSink and, as the options say, records, counts or refuses each
 * sample. Receive picks the path, and a sample taken with S_OK may be held and is then announced
 * to the sink. Ends of stream and flushes are counted here and passed on to the sink, while
 * segments are only recorded. Streaming threads write the records and the test reads copies of
 * them under m_recordLock, which is not held during calls to the sink or to a sample.
 */
#include "tests/kit/TestSinkPin.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/TestSink.h"
#include <new>

namespace qxtest {

TestSinkPin::TestSinkPin(TestSink* sink, CCritSec* lock, HRESULT* phr, const TestSinkOptions& options)
    : CBaseInputPin(L"TestSinkPin", sink, lock, phr, L"In"), m_sink(sink), m_options(options)
{
}

TestSinkPin::~TestSinkPin()
{
    LetGo();
}

HRESULT TestSinkPin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    // Without a filter function every type is refused.
    return m_options.accepts && m_options.accepts(*pmt) ? S_OK : S_FALSE;
}

STDMETHODIMP TestSinkPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    if (m_options.takesOnlyItsOwnAllocator) {
        ComRef<IMemAllocator> own;
        // GetAllocator gives the pin's own allocator, and the pointers are compared, so an
        // equivalent allocator from upstream is still refused.
        if (FAILED(GetAllocator(own.Put())) || own.Get() != allocator)
            return E_FAIL;
    }
    return CBaseInputPin::NotifyAllocator(allocator, readOnly);
}

STDMETHODIMP TestSinkPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    HRESULT hr = S_OK;
    switch (m_options.samples) {
    case TestSinkOptions::Samples::Refuse:
        return m_options.refusal;
    case TestSinkOptions::Samples::Count:
        hr = CBaseInputPin::Receive(sample);
        if (hr == S_OK)
            m_received++;
        break;
    case TestSinkOptions::Samples::Record:
        hr = Record(sample);
        break;
    }
    // S_FALSE, the answer during a flush, counts as not taken: the sample is neither held nor
    // allowed to complete a pause.
    if (hr == S_OK) {
        if (m_options.holdsLastSample)
            Hold(sample);
        m_sink->SampleTaken();
    }
    return hr;
}

HRESULT TestSinkPin::Record(IMediaSample* sample)
{
    // Stopped is tested before flushing, so a sample sent to a stopped pin is an error and does
    // not count as an arrival during the flush.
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
    // Checks the sender's length against its buffer before any copy: 0 up to the full size passes,
    // anything else is refused unrecorded.
    if (FAILED(sample->GetPointer(&data)) || length < 0 || length > sample->GetSize())
        return E_INVALIDARG;
    // Only the address of the sender's buffer, to tell which buffer was used; it may be invalid
    // once the sample is released. The contents are copied into bytes below.
    record.data = data;
    // The result is kept so that a sample without times differs from one that starts at 0.
    record.timeResult = sample->GetTime(&record.start, &record.stop);
    AM_MEDIA_TYPE* attached = nullptr;
    if (sample->GetMediaType(&attached) == S_OK && attached) {
        record.hasMediaType = true;
        record.mediaType = *attached;
    }
    // GetMediaType handed over a type that must be freed here; the pointer is null when nothing
    // was attached.
    DeleteMediaType(attached);
    record.syncPoint = sample->IsSyncPoint() == S_OK;
    record.preroll = sample->IsPreroll() == S_OK;
    record.discontinuity = sample->IsDiscontinuity() == S_OK;

    // Locked only now, after the last call to the sample: a sample may block in its first-look
    // hook, and the test must still be able to read the records meanwhile.
    CAutoLock lock(&m_recordLock);
    try {
        if (length > 0)
            record.bytes.assign(data, data + length);
        m_samples.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        // The count has not been raised yet, so m_received and m_samples stay in step.
        return E_OUTOFMEMORY;
    }
    m_received++;
    return S_OK;
}

void TestSinkPin::Hold(IMediaSample* sample)
{
    // The reference is added before the pointer is published, so a LetGo on another thread cannot
    // release one that is not yet held. The exchange gives each old pointer to exactly one caller,
    // which releases it.
    sample->AddRef();
    if (IMediaSample* old = m_held.exchange(sample))
        old->Release();
}

void TestSinkPin::LetGo()
{
    if (IMediaSample* old = m_held.exchange(nullptr))
        old->Release();
}

STDMETHODIMP TestSinkPin::EndOfStream()
{
    {
        // This scope ends before StreamEnded, which may run a test's hook, query upstream or
        // notify the graph.
        CAutoLock lock(&m_recordLock);
        m_endOfStreams++;
    }
    m_sink->StreamEnded(GetConnected());
    return S_OK;
}

STDMETHODIMP TestSinkPin::BeginFlush()
{
    // The base class goes first, so that samples are already being turned away when Flushed makes
    // a paused sink wait again.
    HRESULT hr = CBaseInputPin::BeginFlush();
    {
        CAutoLock lock(&m_recordLock);
        m_beginFlushes++;
    }
    m_sink->Flushed();
    return hr;
}

STDMETHODIMP TestSinkPin::EndFlush()
{
    HRESULT hr = CBaseInputPin::EndFlush();
    CAutoLock lock(&m_recordLock);
    m_endFlushes++;
    return hr;
}

STDMETHODIMP TestSinkPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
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
        // The segment is recorded even if the base class failed; running out of memory replaces
        // its result.
        return E_OUTOFMEMORY;
    }
    return hr;
}

std::vector<ReceivedSample> TestSinkPin::Samples() const
{
    CAutoLock lock(&m_recordLock);
    return m_samples;
}

std::vector<ReceivedSegment> TestSinkPin::Segments() const
{
    CAutoLock lock(&m_recordLock);
    return m_segments;
}

long TestSinkPin::Received() const
{
    CAutoLock lock(&m_recordLock);
    return m_received;
}

int TestSinkPin::EndOfStreamCount() const
{
    CAutoLock lock(&m_recordLock);
    return m_endOfStreams;
}

int TestSinkPin::BeginFlushCount() const
{
    CAutoLock lock(&m_recordLock);
    return m_beginFlushes;
}

int TestSinkPin::EndFlushCount() const
{
    CAutoLock lock(&m_recordLock);
    return m_endFlushes;
}

int TestSinkPin::ArrivalsWhileFlushing() const
{
    CAutoLock lock(&m_recordLock);
    return m_arrivalsWhileFlushing;
}

void TestSinkPin::ClearRecords()
{
    // Clears the lists and counters in one step for readers. A held sample stays until LetGo, and
    // the sink's completion count is kept.
    CAutoLock lock(&m_recordLock);
    m_arrivalsWhileFlushing = 0;
    m_samples.clear();
    m_segments.clear();
    m_received = 0;
    m_endOfStreams = 0;
    m_beginFlushes = 0;
    m_endFlushes = 0;
}

}  // namespace qxtest
