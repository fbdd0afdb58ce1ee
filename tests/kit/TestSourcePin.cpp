/*
 * Negotiates an output pin's media type and allocator, and sends hand-made samples and stream
 * events to the connected input. A connection picks a type through GetMediaType and
 * CheckMediaType, then reaches CompleteConnect, whose base version settles the allocator through
 * DecideAllocator. The senders take a counted reference to the peer under the pin lock, drop the
 * lock, call downstream and return the answer as it came. Sample size, alignment and duration are
 * worked out once, in the constructor, from the settings and the pin's own type.
 */
#include "tests/kit/TestSourcePin.h"
#include "BaseFilter.h"
#include "MemAllocator.h"
#include <mmreg.h>

namespace qxtest {

namespace {

// A negotiated allocator is asked for at least four buffers and may grant fewer; an insisted one
// must grant all three.
const long kNegotiatedBuffers = 4;
const long kInsistedBuffers = 3;

const WAVEFORMATEX* WaveFormat(const CMediaType& type)
{
    if (!type.pbFormat || type.cbFormat < sizeof(WAVEFORMATEX))
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

// Rounds down to whole blocks so that no buffer ends inside an audio frame: 22050 bytes per second
// with 2-byte blocks gives 2205, cut to 2204.
long HundredMillisecondsOf(const CMediaType& type)
{
    const WAVEFORMATEX* format = WaveFormat(type);
    if (!format || !format->nBlockAlign)
        return 4096;
    long bytes = static_cast<long>(format->nAvgBytesPerSec / 10);
    return bytes - bytes % format->nBlockAlign;
}

// As a splitter that sizes its allocator to the format aligns its buffers.
long BlockOf(const CMediaType& type)
{
    const WAVEFORMATEX* format = WaveFormat(type);
    return format && format->nBlockAlign ? format->nBlockAlign : 1;
}

// In units of 100 ns: 17640 bytes at 176400 bytes per second last 1000000. The cast comes before
// the multiplication because that product, 176400000000, does not fit in a long. With no byte rate
// the answer is 1, so successive stamps still advance.
REFERENCE_TIME DurationOf(const CMediaType& type, long bytes)
{
    const WAVEFORMATEX* format = WaveFormat(type);
    if (!format || !format->nAvgBytesPerSec)
        return 1;
    return static_cast<REFERENCE_TIME>(bytes) * 10000000 / format->nAvgBytesPerSec;
}

long AlignmentOf(const CMediaType& type, const TestSourcePinSettings& settings)
{
    if (settings.alignment > 0)
        return settings.alignment;
    return settings.allocator == SourceAllocator::Insisted ? BlockOf(type) : 1;
}

}  // namespace

TestSourcePin::TestSourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
                             const CMediaType& type, const TestSourcePinSettings& settings)
    : CBaseOutputPin(L"TestSourcePin", filter, lock, phr, name),
      m_type(type),
      m_settings(settings),
      m_sampleBytes(settings.sampleBytes > 0 ? settings.sampleBytes : HundredMillisecondsOf(type)),
      m_alignment(AlignmentOf(type, settings)),
      m_seeking(static_cast<IPin*>(this)),
      m_nameBag(static_cast<IPin*>(this)),
      m_bufferDuration(DurationOf(type, m_sampleBytes))
{
}

TestSourcePin::~TestSourcePin()
{
    // The pushing thread waits on m_stop and uses this object, so it must have ended before the
    // handle is closed and the members go.
    StopPushing();
    if (m_stop)
        CloseHandle(m_stop);
    if (m_pHeld)
        m_pHeld->Release();
}

STDMETHODIMP TestSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(&m_seeking), ppv);
    if (riid == IID_IPropertyBag && m_reportsStreamName)
        return GetInterface(static_cast<IPropertyBag*>(&m_nameBag), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

void TestSourcePin::ReportStreamName(const std::wstring& name)
{
    m_nameBag.SetName(name);
    m_reportsStreamName = true;
}

// The comparison covers the format block too, so the same subtype at another sample rate is
// refused. S_FALSE means refusal here; callers must test for S_OK, not SUCCEEDED.
HRESULT TestSourcePin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (*pmt == m_type)
        return S_OK;
    for (const CMediaType& listed : m_settings.listedFirst)
        if (*pmt == listed)
            return S_OK;
    return S_FALSE;
}

// With two listed types, positions 0 and 1 give those, 2 gives the pin's own type and 3 ends the
// list.
HRESULT TestSourcePin::GetMediaType(int position, CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (position < 0)
        return E_INVALIDARG;
    const size_t first = m_settings.listedFirst.size();
    if (static_cast<size_t>(position) < first)
        return pmt->Set(m_settings.listedFirst[position]);
    if (static_cast<size_t>(position) > first)
        return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(m_type);
}

HRESULT TestSourcePin::CompleteConnect(IPin* receivePin)
{
    // The attempt is counted before anything else, so a failed one uses up its number: with
    // failedConnection 1 the first attempt fails and the second goes through. The count starts at
    // 1, so a setting of 0 never matches.
    if (InterlockedIncrement(&m_connections) == m_settings.failedConnection)
        return VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
    if (SUCCEEDED(hr))
        InterlockedIncrement(&m_completedConnections);
    return hr;
}

HRESULT TestSourcePin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator)
{
    if (m_settings.allocator == SourceAllocator::Negotiated)
        return CBaseOutputPin::DecideAllocator(pin, allocator);
    if (!pin || !allocator)
        return E_POINTER;
    if (*allocator) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    // Wine's allocator takes an alignment that is not a power of two but
    // will not commit it; the kit's grants it, as Windows' does.
    const bool powerOfTwo = (m_alignment & (m_alignment - 1)) == 0;
    // An alignment of 12 gives 12 & 11 = 8 and takes the kit's allocator; 4 gives 4 & 3 = 0 and
    // takes the base class's.
    HRESULT hr = powerOfTwo ? InitAllocator(allocator) : CMemAllocator::Create(allocator);
    if (FAILED(hr))
        return hr;
    ALLOCATOR_PROPERTIES request = {};
    hr = DecideBufferSize(*allocator, &request);
    if (SUCCEEDED(hr))
        hr = pin->NotifyAllocator(*allocator, FALSE);
    // The pointer is cleared along with the release, so the caller is not left with an allocator
    // it no longer holds.
    if (FAILED(hr)) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    return hr;
}

HRESULT TestSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    if (!allocator || !request)
        return E_POINTER;
    ALLOCATOR_PROPERTIES wanted = {kInsistedBuffers, m_sampleBytes, m_alignment, 0};
    if (m_settings.allocator == SourceAllocator::Negotiated) {
        // A few buffers of at least the pin's size, or more if the input asks for more.
        wanted = *request;
        // These steps only raise the input's request: an input that wants 8 buffers still gets 8
        // asked for, and its prefix passes through unchanged.
        if (wanted.cBuffers < kNegotiatedBuffers)
            wanted.cBuffers = kNegotiatedBuffers;
        const long least = m_settings.leastBufferBytes > m_settings.sampleBytes ? m_settings.leastBufferBytes
                                                                                : m_settings.sampleBytes;
        if (wanted.cbBuffer < least)
            wanted.cbBuffer = least;
        if (wanted.cbAlign < m_alignment)
            wanted.cbAlign = m_alignment;
    }
    ALLOCATOR_PROPERTIES granted = {};
    HRESULT hr = allocator->SetProperties(&wanted, &granted);
    if (FAILED(hr))
        return hr;
    // SetProperties can succeed and still grant less than was asked, so the grant itself is
    // checked. Two buffers of three fail an insisted allocator, while one of four passes for a
    // negotiated one.
    if (granted.cbBuffer < wanted.cbBuffer)
        return E_FAIL;
    // A pin of its own buffers needs all of them; a negotiated allocator's count is the input's to decide.
    return m_settings.allocator == SourceAllocator::Insisted && granted.cBuffers < wanted.cBuffers ? E_FAIL : S_OK;
}

// The added reference keeps the input alive if another thread disconnects the pin during a send.
// The caller must release it; null means not connected.
IMemInputPin* TestSourcePin::Receiver()
{
    CAutoLock lock(m_pLock);
    if (m_pInputPin)
        m_pInputPin->AddRef();
    return m_pInputPin;
}

IPin* TestSourcePin::Peer()
{
    CAutoLock lock(m_pLock);
    if (m_Connected)
        m_Connected->AddRef();
    return m_Connected;
}

HRESULT TestSourcePin::Push(const SampleSpec& spec)
{
    IMemInputPin* receiver = Receiver();
    if (!receiver)
        return VFW_E_NOT_CONNECTED;
    TestSample* sample = TestSample::Create(spec);
    HRESULT hr = sample ? receiver->Receive(sample) : E_OUTOFMEMORY;
    if (sample)
        sample->Release();
    receiver->Release();
    return hr;
}

HRESULT TestSourcePin::PushMultiple(const std::vector<SampleSpec>& specs, long* processed)
{
    if (!processed)
        return E_POINTER;
    *processed = 0;
    IMemInputPin* receiver = Receiver();
    if (!receiver)
        return VFW_E_NOT_CONNECTED;
    std::vector<IMediaSample*> samples;
    HRESULT hr = S_OK;
    for (const SampleSpec& spec : specs) {
        TestSample* sample = TestSample::Create(spec);
        if (!sample) {
            // Nothing is sent unless every sample could be made; those already made are released
            // below.
            hr = E_OUTOFMEMORY;
            break;
        }
        samples.push_back(sample);
    }
    if (SUCCEEDED(hr))
        hr = receiver->ReceiveMultiple(samples.data(), static_cast<long>(samples.size()), processed);
    for (IMediaSample* sample : samples)
        sample->Release();
    receiver->Release();
    return hr;
}

HRESULT TestSourcePin::SendEndOfStream()
{
    IPin* peer = Peer();
    if (!peer)
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = peer->EndOfStream();
    peer->Release();
    return hr;
}

// The pin lock is the filter's and is free during this call, so other threads can use the filter
// while downstream flushes.
HRESULT TestSourcePin::SendBeginFlush()
{
    IPin* peer = Peer();
    if (!peer)
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = peer->BeginFlush();
    peer->Release();
    return hr;
}

HRESULT TestSourcePin::SendEndFlush()
{
    IPin* peer = Peer();
    if (!peer)
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = peer->EndFlush();
    peer->Release();
    return hr;
}

HRESULT TestSourcePin::SendNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    IPin* peer = Peer();
    if (!peer)
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = peer->NewSegment(start, stop, rate);
    peer->Release();
    return hr;
}

}  // namespace qxtest
