/*
 * Ends a graph as a renderer would, while the samples themselves go to the recording base pin. The
 * pin passes each event to that base first and then tells the filter, which keeps two things: an
 * event that says whether a pause is complete, and a pair of flags that let one EC_COMPLETE out
 * per run or segment. Streaming threads and the graph's state calls meet in these, so the flags
 * have a lock of their own, released before the graph is notified.
 */
#include "tests/kit/CapturingRenderer.h"
#include <new>

namespace qxtest {

namespace {
const CLSID kClsidCapturingRenderer = {0x3f6a2c81, 0x5e0d, 0x4b37, {0xa1, 0x92, 0x6c, 0x0e, 0x47, 0xd8, 0x13, 0xb5}};
}

// The recording pin, telling its filter when the stream ends or is flushed.
class CapturingRenderer::Pin : public RecordingSinkPin {
public:
    Pin(CapturingRenderer* filter, CCritSec* lock, HRESULT* phr, TypeFilter accepts)
        : RecordingSinkPin(filter, lock, phr, std::move(accepts)), m_owner(filter)
    {
    }

    STDMETHODIMP Receive(IMediaSample* sample) override
    {
        HRESULT hr = RecordingSinkPin::Receive(sample);
        // Only a sample taken with S_OK completes a pause; one answered with S_FALSE or an error
        // leaves it waiting.
        if (hr == S_OK)
            m_owner->Prerolled();
        return hr;
    }
    STDMETHODIMP EndOfStream() override
    {
        HRESULT hr = RecordingSinkPin::EndOfStream();
        // The end is noted before the pause is completed, so that a thread woken from GetState
        // that goes on to call Run finds m_endPending already set.
        m_owner->StreamEnded();
        m_owner->Prerolled();
        return hr;
    }
    STDMETHODIMP BeginFlush() override
    {
        HRESULT hr = RecordingSinkPin::BeginFlush();
        m_owner->Flushed();
        return hr;
    }

private:
    CapturingRenderer* m_owner;
};

CapturingRenderer::CapturingRenderer()
    : CBaseFilter(L"CapturingRenderer", nullptr, &m_lock, kClsidCapturingRenderer)
{
}

CapturingRenderer::~CapturingRenderer()
{
    if (m_prerolled)
        CloseHandle(m_prerolled);
}

ComRef<CapturingRenderer> CapturingRenderer::Create(TypeFilter accepts)
{
    CapturingRenderer* renderer = new (std::nothrow) CapturingRenderer();
    if (!renderer)
        return {};
    ComRef<CapturingRenderer> ref = ComRef<CapturingRenderer>::Share(renderer);
    HRESULT hr = S_OK;
    renderer->m_pin.reset(new (std::nothrow) Pin(renderer, &renderer->m_lock, &hr, std::move(accepts)));
    if (!renderer->m_pin || FAILED(hr))
        return {};
    renderer->m_seeking.reset(new (std::nothrow) CPosPassThru(L"CapturingRenderer seeking", renderer->GetOwner(),
                                                              &hr, renderer->m_pin.get()));
    // Manual-reset and set at first: a stopped filter holds no pause back, and the event must stay
    // set for every later wait until Pause or a flush resets it.
    renderer->m_prerolled = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (!renderer->m_seeking || !renderer->m_prerolled || FAILED(hr))
        return {};
    return ref;
}

STDMETHODIMP CapturingRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // The non-delegating call is needed because the helper has this filter as its owner: its plain
    // QueryInterface would come straight back here and never end.
    if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition)
        return m_seeking->NonDelegatingQueryInterface(riid, ppv);
    if (riid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CapturingRenderer::GetPin(int n)
{
    return n == 0 ? m_pin.get() : nullptr;
}

RecordingSinkPin* CapturingRenderer::Input() const
{
    return m_pin.get();
}

ComRef<IPin> CapturingRenderer::InputRef() const
{
    return ComRef<IPin>::Share(m_pin.get());
}

int CapturingRenderer::CompletionsSent() const
{
    CAutoLock lock(&m_completionLock);
    return m_completionsSent;
}

STDMETHODIMP CapturingRenderer::Stop()
{
    HRESULT hr = CBaseFilter::Stop();
    SetEvent(m_prerolled);
    // The base class has already made the state stopped. An end of stream arriving meanwhile is
    // either wiped here or, if it gets the lock later, sees the stopped state in StreamEnded and
    // returns.
    CAutoLock lock(&m_completionLock);
    m_endPending = false;
    m_completed = false;
    return hr;
}

STDMETHODIMP CapturingRenderer::Pause()
{
    CAutoLock lock(&m_lock);
    // Reset before the base class starts the pin, or the signal of a quick first sample could be
    // lost. Coming from running, the event is still set by Run, so that pause completes at once.
    if (IsStopped())
        ResetEvent(m_prerolled);
    HRESULT hr = CBaseFilter::Pause();
    if (hr == S_OK && WaitForSingleObject(m_prerolled, 0) != WAIT_OBJECT_0)
        hr = S_FALSE;  // the pause completes with the first sample
    return hr;
}

STDMETHODIMP CapturingRenderer::GetState(DWORD milliseconds, FILTER_STATE* state)
{
    HRESULT hr = CBaseFilter::GetState(milliseconds, state);
    if (hr != S_OK || *state != State_Paused)
        return hr;
    // Not under the filter lock: the sample that completes the pause may be on its way.
    return WaitForSingleObject(m_prerolled, milliseconds) == WAIT_OBJECT_0 ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

STDMETHODIMP CapturingRenderer::Run(REFERENCE_TIME start)
{
    HRESULT hr = CBaseFilter::Run(start);
    if (FAILED(hr))
        return hr;
    SetEvent(m_prerolled);
    bool send = false;
    {
        CAutoLock lock(&m_completionLock);
        // The state became running before this lock was taken, so an end that arrives now is sent
        // either by StreamEnded or here, not by both. After an end during the pause, m_endPending
        // is true: send becomes true, m_completed follows, and a repeated end returns early in
        // StreamEnded.
        send = m_endPending && !m_completed;
        m_endPending = false;
        m_completed = m_completed || send;
    }
    if (send)
        SendCompletion();
    return hr;
}

// As a renderer does: the end of a stream that ends during the pause before
// running is reported when the filter runs; a stopped filter reports nothing.
void CapturingRenderer::StreamEnded()
{
    bool send = false;
    {
        CAutoLock lock(&m_completionLock);
        if (IsStopped() || m_completed)
            return;
        if (State() == State_Running)
            send = m_completed = true;
        else
            m_endPending = true;
    }
    if (send)
        SendCompletion();
}

// A seek flushes the stream; its new end is reported again, and a paused
// renderer waits for a sample once more.
void CapturingRenderer::Flushed()
{
    // While running there is no pause to complete, so the event stays set.
    if (State() == State_Paused)
        ResetEvent(m_prerolled);
    CAutoLock lock(&m_completionLock);
    m_endPending = false;
    m_completed = false;
}

void CapturingRenderer::Prerolled()
{
    SetEvent(m_prerolled);
}

void CapturingRenderer::SendCompletion()
{
    {
        CAutoLock lock(&m_completionLock);
        // Counted before the notification goes out, so a test woken by EC_COMPLETE already sees
        // the new number.
        m_completionsSent++;
    }
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

}  // namespace qxtest
