#include "tests/kit/OwnAllocatorPin.h"
#include "tests/kit/TrackPattern.h"
#include "MemAllocator.h"
#include <mmreg.h>
#include <cstring>

namespace qxtest {

namespace {

const long kBufferCount = 3;
// Far more than a case waits for; a pushing thread whose samples were taken
// that often idles until stopped, so that a sink that keeps everything cannot
// fill the memory. Refused samples cost nothing to keep: they never stop.
const long kMostAcceptedPerStart = 2000;

long HundredMillisecondsOf(const CMediaType& type)
{
    const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
    if (!format || type.cbFormat < sizeof(WAVEFORMATEX) || !format->nBlockAlign)
        return 4096;
    long bytes = static_cast<long>(format->nAvgBytesPerSec / 10);
    return bytes - bytes % format->nBlockAlign;
}

// Buffers aligned to the audio block, as a splitter that sizes its allocator
// to the format does: 12 bytes for 16-bit 5.1.
long BlockOf(const CMediaType& type)
{
    const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
    if (!format || type.cbFormat < sizeof(WAVEFORMATEX) || !format->nBlockAlign)
        return 1;
    return format->nBlockAlign;
}

}  // namespace

OwnAllocatorPin::OwnAllocatorPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
                                 const CMediaType& type, int track)
    : TestSourcePin(filter, lock, phr, name, type), m_track(track), m_bytes(HundredMillisecondsOf(type)),
      m_align(BlockOf(type))
{
    m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_stop && phr)
        *phr = E_OUTOFMEMORY;
}

OwnAllocatorPin::~OwnAllocatorPin()
{
    StopPushing();
    if (m_stop)
        CloseHandle(m_stop);
}

HRESULT OwnAllocatorPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator)
{
    if (!pin || !allocator)
        return E_POINTER;
    if (*allocator) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    // The input is not asked for its allocator: these buffers are the pin's own.
    // Wine's allocator takes an alignment that is not a power of two but
    // will not commit it; the kit's grants it, as Windows' does.
    const bool powerOfTwo = (m_align & (m_align - 1)) == 0;
    HRESULT hr = powerOfTwo ? InitAllocator(allocator) : CMemAllocator::Create(allocator);
    if (FAILED(hr))
        return hr;
    ALLOCATOR_PROPERTIES request = {};
    hr = DecideBufferSize(*allocator, &request);
    if (SUCCEEDED(hr))
        hr = pin->NotifyAllocator(*allocator, FALSE);
    if (FAILED(hr)) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    return hr;
}

HRESULT OwnAllocatorPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*)
{
    if (!allocator)
        return E_POINTER;
    ALLOCATOR_PROPERTIES wanted = {kBufferCount, m_bytes, m_align, 0};
    ALLOCATOR_PROPERTIES granted = {};
    HRESULT hr = allocator->SetProperties(&wanted, &granted);
    if (FAILED(hr))
        return hr;
    return granted.cBuffers < kBufferCount || granted.cbBuffer < m_bytes ? E_FAIL : S_OK;
}

HRESULT OwnAllocatorPin::Active()
{
    {
        // A commit may lay the buffers out anew.
        CAutoLock lock(&m_recordLock);
        m_written.clear();
        m_sentSinceStart = 0;
        m_acceptedSinceStart = 0;
    }
    HRESULT hr = TestSourcePin::Active();
    if (FAILED(hr) || !m_pushing || m_thread || !m_pInputPin)
        return hr;
    ResetEvent(m_stop);
    m_threadReceiver = m_pInputPin;
    m_threadReceiver->AddRef();
    m_thread = CreateThread(nullptr, 0, PushLoop, this, 0, nullptr);
    if (!m_thread) {
        m_threadReceiver->Release();
        m_threadReceiver = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT OwnAllocatorPin::Inactive()
{
    // Decommitting first lets a GetBuffer that waits return, so the thread ends.
    HRESULT hr = TestSourcePin::Inactive();
    StopPushing();
    return hr;
}

void OwnAllocatorPin::StopPushing()
{
    if (!m_thread)
        return;
    SetEvent(m_stop);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    m_threadReceiver->Release();
    m_threadReceiver = nullptr;
}

DWORD WINAPI OwnAllocatorPin::PushLoop(void* context)
{
    OwnAllocatorPin* self = static_cast<OwnAllocatorPin*>(context);
    while (WaitForSingleObject(self->m_stop, 0) == WAIT_TIMEOUT) {
        if (self->AcceptedSinceStart() >= kMostAcceptedPerStart) {
            WaitForSingleObject(self->m_stop, INFINITE);
            break;
        }
        bool gotBuffer = false;
        self->Send(self->m_threadReceiver, &gotBuffer);
        // Refused and failed samples do not end the stream; a decommitted
        // allocator does, as it ends a splitter's stream thread.
        if (!gotBuffer)
            break;
    }
    return 0;
}

HRESULT OwnAllocatorPin::SendNext()
{
    IMemInputPin* receiver = Receiver();
    if (!receiver)
        return VFW_E_NOT_CONNECTED;
    bool gotBuffer = false;
    HRESULT hr = Send(receiver, &gotBuffer);
    receiver->Release();
    return hr;
}

void OwnAllocatorPin::CheckUnchanged(BYTE* data)
{
    CAutoLock lock(&m_recordLock);
    auto found = m_written.find(data);
    if (found != m_written.end() &&
        memcmp(data, found->second.bytes.data(), found->second.bytes.size()) != 0)
        m_counts.foreignWrites++;
}

HRESULT OwnAllocatorPin::Send(IMemInputPin* receiver, bool* gotBuffer)
{
    REFERENCE_TIME start = m_sequence * kSampleDuration, stop = start + kSampleDuration;
    IMediaSample* sample = nullptr;
    HRESULT hr = GetDeliveryBuffer(&sample, &start, &stop, 0);
    *gotBuffer = SUCCEEDED(hr) && sample;
    if (!*gotBuffer)
        return FAILED(hr) ? hr : E_UNEXPECTED;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || sample->GetSize() < m_bytes) {
        sample->Release();
        return E_UNEXPECTED;
    }
    // What the buffer held since this pin last sent it must still be there.
    CheckUnchanged(data);
    FillTrackPattern(data, m_bytes, m_track, m_sequence);
    {
        CAutoLock lock(&m_recordLock);
        Written& written = m_written[data];
        written.size = sample->GetSize();
        written.bytes.assign(data, data + m_bytes);
    }
    sample->SetActualDataLength(m_bytes);
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    hr = receiver->Receive(sample);
    CheckUnchanged(data);
    {
        CAutoLock lock(&m_recordLock);
        m_sent++;
        m_sentSinceStart++;
        if (hr == S_OK) {
            m_acceptedSinceStart++;
            m_counts.accepted.push_back(m_sequence);
        } else if (hr == E_NOINTERFACE) {
            m_counts.refused++;
        } else {
            m_counts.failed++;
        }
    }
    sample->Release();
    m_sequence++;
    return hr;
}

bool OwnAllocatorPin::OwnsMemory(const BYTE* p) const
{
    CAutoLock lock(&m_recordLock);
    for (const auto& buffer : m_written) {
        if (p >= buffer.first && p < buffer.first + buffer.second.size)
            return true;
    }
    return false;
}

OwnAllocatorPinCounts OwnAllocatorPin::Counts() const
{
    CAutoLock lock(&m_recordLock);
    return m_counts;
}

long OwnAllocatorPin::Sent() const
{
    CAutoLock lock(&m_recordLock);
    return m_sent;
}

long OwnAllocatorPin::SentSinceStart() const
{
    CAutoLock lock(&m_recordLock);
    return m_sentSinceStart;
}

long OwnAllocatorPin::AcceptedSinceStart() const
{
    CAutoLock lock(&m_recordLock);
    return m_acceptedSinceStart;
}

}  // namespace qxtest
