/*
 * Builds a configurable end point for a stream and, when asked, plays a renderer's part towards
 * the graph. The pin reports samples, ends of stream and flushes through SampleTaken, StreamEnded
 * and Flushed; together with Stop, Pause and Run these drive two pieces of state. The event
 * m_prerolled tells whether a pause is complete, and the flags under m_completionLock decide when
 * EC_COMPLETE is due. Without the renderer option, state changes go straight to the base class and
 * no completion is sent.
 */
#include "tests/kit/TestSink.h"
#include "tests/kit/MediaTypes.h"
#include <new>

namespace qxtest {

namespace {
const CLSID kClsidTestSink = {0x7d0c1a56, 0x3b2e, 0x4f61, {0x9a, 0x40, 0x15, 0x6e, 0x2c, 0x81, 0xd3, 0x02}};
}

TypeFilter AcceptsPcm()
{
    return [](const AM_MEDIA_TYPE& mt) { return mt.majortype == MEDIATYPE_Audio && mt.subtype == MEDIASUBTYPE_PCM; };
}

TypeFilter AcceptsAnything()
{
    return [](const AM_MEDIA_TYPE&) { return true; };
}

TypeFilter AcceptsExactly(const AM_MEDIA_TYPE& type)
{
    // The lambda captures a copy, so the filter stays usable after the caller's type is gone.
    CMediaType only(type);
    return [only](const AM_MEDIA_TYPE& mt) { return SameMediaType(only, mt); };
}

TestSinkOptions ActsAsRenderer(TypeFilter accepts)
{
    TestSinkOptions options;
    options.accepts = std::move(accepts);
    options.renderer = true;
    return options;
}

TestSinkOptions RefusesEverySample(HRESULT refusal)
{
    TestSinkOptions options;
    options.samples = TestSinkOptions::Samples::Refuse;
    options.refusal = refusal;
    return options;
}

TestSinkOptions CountsOnly()
{
    TestSinkOptions options;
    options.samples = TestSinkOptions::Samples::Count;
    return options;
}

TestSink::TestSink(const TestSinkOptions& options)
    : CBaseFilter(L"TestSink", nullptr, &m_lock, kClsidTestSink), m_options(options)
{
}

TestSink::~TestSink()
{
    if (m_prerolled)
        CloseHandle(m_prerolled);
}

ComRef<TestSink> TestSink::Create(TypeFilter accepts)
{
    TestSinkOptions options;
    options.accepts = std::move(accepts);
    return Create(options);
}

ComRef<TestSink> TestSink::Create(const TestSinkOptions& options)
{
    TestSink* sink = new (std::nothrow) TestSink(options);
    if (!sink)
        return {};
    ComRef<TestSink> ref = ComRef<TestSink>::Share(sink);
    HRESULT hr = S_OK;
    sink->m_pin.reset(new (std::nothrow) TestSinkPin(sink, &sink->m_lock, &hr, sink->m_options));
    // The constructors report through hr, so a non-null pointer alone does not prove success.
    if (!sink->m_pin || FAILED(hr))
        return {};
    if (options.renderer) {
        sink->m_seeking.reset(
            new (std::nothrow) CPosPassThru(L"TestSink seeking", sink->GetOwner(), &hr, sink->m_pin.get()));
        // Manual reset, because one sample must satisfy every later wait on the same pause, and
        // set at first, because a stopped sink holds nothing back.
        sink->m_prerolled = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        if (!sink->m_seeking || !sink->m_prerolled || FAILED(hr))
            return {};
    }
    return ref;
}

STDMETHODIMP TestSink::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // m_seeking is there whenever renderer is set, as Create gives up otherwise. Other sinks leave
    // these interfaces to the base class.
    if (m_options.renderer) {
        if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition)
            return m_seeking->NonDelegatingQueryInterface(riid, ppv);
        if (riid == IID_IAMFilterMiscFlags)
            return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* TestSink::GetPin(int n)
{
    return n == 0 ? m_pin.get() : nullptr;
}

ComRef<IPin> TestSink::InputRef() const
{
    return ComRef<IPin>::Share(m_pin.get());
}

int TestSink::CompletionsSent() const
{
    CAutoLock lock(&m_completionLock);
    return m_completionsSent;
}

STDMETHODIMP TestSink::Stop()
{
    HRESULT hr = CBaseFilter::Stop();
    if (!m_options.renderer)
        return hr;
    // Wakes a GetState call that is still waiting for a sample which will not come now.
    SetEvent(m_prerolled);
    CAutoLock lock(&m_completionLock);
    // Forgets the end of the old stream, so that the next run can report its own.
    m_endPending = false;
    m_completed = false;
    return hr;
}

STDMETHODIMP TestSink::Pause()
{
    if (!m_options.renderer)
        return CBaseFilter::Pause();
    CAutoLock lock(&m_lock);
    // Reset only when coming from stopped: a pause after Run finds the event set and returns S_OK
    // at once. It has to happen before the base class leaves the stopped state, or the signal of a
    // quick first sample could be wiped out.
    if (IsStopped())
        ResetEvent(m_prerolled);
    HRESULT hr = CBaseFilter::Pause();
    if (hr == S_OK && WaitForSingleObject(m_prerolled, 0) != WAIT_OBJECT_0)
        hr = S_FALSE;  // the pause completes with the first sample
    return hr;
}

STDMETHODIMP TestSink::GetState(DWORD milliseconds, FILTER_STATE* state)
{
    HRESULT hr = CBaseFilter::GetState(milliseconds, state);
    if (!m_options.renderer || hr != S_OK || *state != State_Paused)
        return hr;
    // Not under the filter lock: the sample that completes the pause may be on its way.
    return WaitForSingleObject(m_prerolled, milliseconds) == WAIT_OBJECT_0 ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

STDMETHODIMP TestSink::Run(REFERENCE_TIME start)
{
    HRESULT hr = CBaseFilter::Run(start);
    if (FAILED(hr) || !m_options.renderer)
        return hr;
    SetEvent(m_prerolled);
    bool send = false;
    {
        CAutoLock lock(&m_completionLock);
        // If the stream ended during the pause, m_endPending is true and this run sends one
        // EC_COMPLETE. Running again finds the flag cleared and sends nothing.
        send = m_endPending && !m_completed;
        m_endPending = false;
        m_completed = m_completed || send;
    }
    // Sent after the lock is released, as the notification calls into the graph.
    if (send)
        SendCompletion();
    return hr;
}

void TestSink::SampleTaken()
{
    if (m_options.renderer)
        SetEvent(m_prerolled);
}

// As a renderer does: the end of a stream that ends during the pause before
// running is reported when the filter runs; a stopped filter reports nothing.
void TestSink::StreamEnded(IPin* upstream)
{
    // Independent of the renderer option, so a plain recording sink can ask for the stop position
    // too.
    if (m_options.readsStopAtEnd)
        ReadStopPosition(upstream);
    if (!m_options.renderer)
        return;
    bool send = false;
    {
        CAutoLock lock(&m_completionLock);
        // A repeated end of stream in the same run is ignored once m_completed is set.
        if (!IsStopped() && !m_completed) {
            if (State() == State_Running)
                send = m_completed = true;
            else
                m_endPending = true;
        }
    }
    if (send)
        SendCompletion();
    // An end without any sample also completes the pause. The event is set last, so a test that
    // sees the pause complete and then runs finds the pending end already noted.
    SetEvent(m_prerolled);
}

// A seek flushes the stream; its new end is reported again, and a paused
// renderer waits for a sample once more.
void TestSink::Flushed()
{
    if (!m_options.renderer)
        return;
    // A running sink keeps the event set, so a later pause still completes at once.
    if (State() == State_Paused)
        ResetEvent(m_prerolled);
    CAutoLock lock(&m_completionLock);
    m_endPending = false;
    m_completed = false;
}

void TestSink::ReadStopPosition(IPin* upstream)
{
    if (m_options.beforeReadingStop)
        m_options.beforeReadingStop();
    if (!upstream) {
        m_stopResult.store(VFW_E_NOT_CONNECTED);
        return;
    }
    IMediaSeeking* seeking = nullptr;
    HRESULT hr = upstream->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    // Only the result code is kept, whether the query or GetStopPosition produced it; the position
    // itself is dropped.
    if (SUCCEEDED(hr) && seeking) {
        LONGLONG stop = 0;
        hr = seeking->GetStopPosition(&stop);
        seeking->Release();
    }
    m_stopResult.store(hr);
}

void TestSink::SendCompletion()
{
    {
        // Counted before the graph is told, so a test that has received the event finds it in
        // CompletionsSent.
        CAutoLock lock(&m_completionLock);
        m_completionsSent++;
    }
    // The cast to IBaseFilter picks one base of a class with several, so that the graph gets the
    // interface pointer and not the object's own address.
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

}  // namespace qxtest
