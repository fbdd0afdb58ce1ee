#include "tests/kit/PrerollSink.h"
#include "PosPassThru.h"
#include <new>

namespace qxtest {

// What a renderer says of itself, so that the graph sends its seeks here.
class PrerollSink::MiscFlags : public IAMFilterMiscFlags {
public:
    explicit MiscFlags(IUnknown* owner) : m_pOwner(owner) {}
    virtual ~MiscFlags() = default;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_pOwner->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_pOwner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_pOwner->Release(); }
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

private:
    IUnknown* m_pOwner;  // borrowed: this object lives inside its owner
};

class PrerollSink::Pin : public RecordingSinkPin {
public:
    Pin(PrerollSink* sink, HRESULT* phr) : RecordingSinkPin(sink, &sink->m_lock, phr, AcceptsPcm()), m_sink(sink) {}

    STDMETHODIMP Receive(IMediaSample* sample) override
    {
        HRESULT hr = RecordingSinkPin::Receive(sample);
        if (hr == S_OK)
            m_sink->Prerolled();
        return hr;
    }
    STDMETHODIMP EndOfStream() override
    {
        HRESULT hr = RecordingSinkPin::EndOfStream();
        m_sink->Prerolled();
        return hr;
    }
    STDMETHODIMP BeginFlush() override
    {
        HRESULT hr = RecordingSinkPin::BeginFlush();
        m_sink->Flushed();
        return hr;
    }

private:
    PrerollSink* m_sink;
};

PrerollSink::PrerollSink() = default;

PrerollSink::~PrerollSink()
{
    if (m_prerolled)
        CloseHandle(m_prerolled);
}

ComRef<PrerollSink> PrerollSink::Create()
{
    PrerollSink* sink = new (std::nothrow) PrerollSink();
    if (!sink)
        return {};
    ComRef<PrerollSink> ref = ComRef<PrerollSink>::Share(sink);
    HRESULT hr = S_OK;
    std::unique_ptr<Pin> pin(new (std::nothrow) Pin(sink, &hr));
    if (!pin || FAILED(hr))
        return {};
    IUnknown* self = static_cast<IBaseFilter*>(sink);
    sink->m_seeking.reset(new (std::nothrow) CPosPassThru(L"PrerollSink seeking", self, &hr, pin.get()));
    sink->m_flags.reset(new (std::nothrow) MiscFlags(self));
    sink->m_prerolled = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (!sink->m_seeking || !sink->m_flags || !sink->m_prerolled || FAILED(hr))
        return {};
    sink->SetPin(std::move(pin));
    return ref;
}

STDMETHODIMP PrerollSink::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition)
        return m_seeking->NonDelegatingQueryInterface(riid, ppv);
    if (riid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(m_flags.get()), ppv);
    return RecordingSink::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP PrerollSink::Stop()
{
    CAutoLock lock(&m_lock);
    SetEvent(m_prerolled);
    return RecordingSink::Stop();
}

STDMETHODIMP PrerollSink::Pause()
{
    CAutoLock lock(&m_lock);
    if (m_State == State_Stopped)
        ResetEvent(m_prerolled);
    HRESULT hr = RecordingSink::Pause();
    // As a renderer says that its pause is still to complete.
    if (hr == S_OK && WaitForSingleObject(m_prerolled, 0) != WAIT_OBJECT_0)
        hr = S_FALSE;
    return hr;
}

STDMETHODIMP PrerollSink::Run(REFERENCE_TIME start)
{
    CAutoLock lock(&m_lock);
    HRESULT hr = RecordingSink::Run(start);
    SetEvent(m_prerolled);
    return hr;
}

STDMETHODIMP PrerollSink::GetState(DWORD milliseconds, FILTER_STATE* state)
{
    if (!state)
        return E_POINTER;
    HRESULT hr = RecordingSink::GetState(milliseconds, state);
    if (FAILED(hr) || *state != State_Paused)
        return hr;
    // Not under the filter lock: a sample may have to come while this waits.
    return WaitForSingleObject(m_prerolled, milliseconds) == WAIT_OBJECT_0 ? hr : VFW_S_STATE_INTERMEDIATE;
}

void PrerollSink::Prerolled()
{
    SetEvent(m_prerolled);
}

void PrerollSink::Flushed()
{
    CAutoLock lock(&m_lock);
    if (m_State == State_Paused)
        ResetEvent(m_prerolled);
}

}  // namespace qxtest
