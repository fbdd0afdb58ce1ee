// The pin's sending of its allocator's buffers: flat out, as a file reader
// sends them, and pattern samples, checked for writes by anyone else.
#include "tests/kit/TestSourcePin.h"
#include "tests/kit/TrackPattern.h"
#include <cstring>

namespace qxtest {

namespace {

// Far more than a case waits for; a pushing thread whose samples were taken
// that often idles until stopped, so that a sink that keeps everything cannot
// fill the memory. Refused samples cost nothing to keep: they never stop.
const long kMostAcceptedPerStart = 2000;

}  // namespace

HRESULT TestSourcePin::TakeBuffer(REFERENCE_TIME start, REFERENCE_TIME duration, IMediaSample** sample)
{
    REFERENCE_TIME stop = start + duration;
    HRESULT hr = GetDeliveryBuffer(sample, &start, &stop, 0);
    if (FAILED(hr))
        return hr;
    if (!*sample)
        return E_UNEXPECTED;
    if ((*sample)->GetSize() < m_sampleBytes) {
        (*sample)->Release();
        *sample = nullptr;
        return E_UNEXPECTED;
    }
    (*sample)->SetTime(&start, &stop);
    (*sample)->SetActualDataLength(m_sampleBytes);
    (*sample)->SetSyncPoint(TRUE);
    return S_OK;
}

HRESULT TestSourcePin::DeliverCounted(IMediaSample* sample)
{
    HRESULT hr = Deliver(sample);
    if (hr == S_OK)
        m_accepted++;
    else
        m_refused++;
    return hr;
}

HRESULT TestSourcePin::PushBuffer()
{
    IMediaSample* sample = nullptr;
    HRESULT hr = TakeBuffer(m_next, m_bufferDuration, &sample);
    if (FAILED(hr))
        return hr;
    hr = DeliverCounted(sample);
    sample->Release();
    m_next += m_bufferDuration;
    return hr;
}

HRESULT TestSourcePin::HoldBuffer()
{
    return m_pHeld ? S_OK : TakeBuffer(0, m_bufferDuration, &m_pHeld);
}

HRESULT TestSourcePin::PushHeld()
{
    if (!m_pHeld)
        return VFW_E_NOT_COMMITTED;
    return DeliverCounted(m_pHeld);
}

HRESULT TestSourcePin::Active()
{
    {
        // A commit may lay the buffers out anew.
        CAutoLock lock(&m_recordLock);
        m_written.clear();
        m_sentSinceStart = 0;
        m_acceptedSinceStart = 0;
    }
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr) || !m_pushing || m_thread || !m_pInputPin)
        return hr;
    if (!m_stop)
        m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_stop)
        return E_OUTOFMEMORY;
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

HRESULT TestSourcePin::Inactive()
{
    // Back to the allocator before it is decommitted.
    if (m_pHeld) {
        m_pHeld->Release();
        m_pHeld = nullptr;
    }
    // Decommitting first lets a GetBuffer that waits return, so the thread ends.
    HRESULT hr = CBaseOutputPin::Inactive();
    StopPushing();
    return hr;
}

void TestSourcePin::StopPushing()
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

DWORD WINAPI TestSourcePin::PushLoop(void* context)
{
    TestSourcePin* self = static_cast<TestSourcePin*>(context);
    while (WaitForSingleObject(self->m_stop, 0) == WAIT_TIMEOUT) {
        if (self->AcceptedSinceStart() >= kMostAcceptedPerStart) {
            WaitForSingleObject(self->m_stop, INFINITE);
            break;
        }
        bool gotBuffer = false;
        self->SendPattern(self->m_threadReceiver, &gotBuffer);
        // Refused and failed samples do not end the stream; a decommitted
        // allocator does, as it ends a splitter's stream thread.
        if (!gotBuffer)
            break;
    }
    return 0;
}

HRESULT TestSourcePin::SendNext()
{
    IMemInputPin* receiver = Receiver();
    if (!receiver)
        return VFW_E_NOT_CONNECTED;
    bool gotBuffer = false;
    HRESULT hr = SendPattern(receiver, &gotBuffer);
    receiver->Release();
    return hr;
}

void TestSourcePin::CheckUnchanged(BYTE* data)
{
    CAutoLock lock(&m_recordLock);
    auto found = m_written.find(data);
    if (found != m_written.end() &&
        memcmp(data, found->second.bytes.data(), found->second.bytes.size()) != 0)
        m_counts.foreignWrites++;
}

HRESULT TestSourcePin::SendPattern(IMemInputPin* receiver, bool* gotBuffer)
{
    IMediaSample* sample = nullptr;
    HRESULT hr = TakeBuffer(m_sequence * kSampleDuration, kSampleDuration, &sample);
    // A buffer too small for the pattern ends the stream as one not had.
    *gotBuffer = SUCCEEDED(hr);
    if (!*gotBuffer)
        return hr;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data))) {
        sample->Release();
        return E_UNEXPECTED;
    }
    // What the buffer held since this pin last sent it must still be there.
    CheckUnchanged(data);
    FillTrackPattern(data, m_sampleBytes, m_settings.track, m_sequence);
    {
        CAutoLock lock(&m_recordLock);
        Written& written = m_written[data];
        written.size = sample->GetSize();
        written.bytes.assign(data, data + m_sampleBytes);
    }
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

bool TestSourcePin::OwnsMemory(const BYTE* p) const
{
    CAutoLock lock(&m_recordLock);
    for (const auto& buffer : m_written) {
        if (p >= buffer.first && p < buffer.first + buffer.second.size)
            return true;
    }
    return false;
}

PatternCounts TestSourcePin::Counts() const
{
    CAutoLock lock(&m_recordLock);
    return m_counts;
}

long TestSourcePin::Sent() const
{
    CAutoLock lock(&m_recordLock);
    return m_sent;
}

long TestSourcePin::SentSinceStart() const
{
    CAutoLock lock(&m_recordLock);
    return m_sentSinceStart;
}

long TestSourcePin::AcceptedSinceStart() const
{
    CAutoLock lock(&m_recordLock);
    return m_acceptedSinceStart;
}

}  // namespace qxtest
