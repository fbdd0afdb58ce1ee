#include "tests/kit/SeekingAtEndSink.h"
#include <new>

namespace qxtest {

namespace {
const CLSID kClsidSeekingAtEndSink = {0x5b8e42d1, 0x6c07, 0x4a3f, {0xb2, 0x19, 0x8e, 0x4d, 0x70, 0xa1, 0x2c, 0x63}};
}

class SeekingAtEndSink::InputPin : public CBaseInputPin {
public:
    InputPin(SeekingAtEndSink* sink, HRESULT* phr)
        : CBaseInputPin(L"SeekingAtEndSink pin", sink, &sink->m_lock, phr, L"In"), m_sink(sink)
    {
    }

    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        if (!pmt)
            return E_POINTER;
        return pmt->majortype == MEDIATYPE_Audio && pmt->subtype == MEDIASUBTYPE_PCM ? S_OK : S_FALSE;
    }

    STDMETHODIMP Receive(IMediaSample* sample) override
    {
        if (!sample)
            return E_POINTER;
        return IsStopped() ? VFW_E_WRONG_STATE : S_OK;
    }

    STDMETHODIMP EndOfStream() override
    {
        m_sink->OnEndOfStream(GetConnected());
        return S_OK;
    }

private:
    SeekingAtEndSink* m_sink;
};

SeekingAtEndSink::SeekingAtEndSink()
    : CBaseFilter(L"SeekingAtEndSink", nullptr, &m_lock, kClsidSeekingAtEndSink)
{
}

SeekingAtEndSink::~SeekingAtEndSink() = default;

ComRef<SeekingAtEndSink> SeekingAtEndSink::Create(std::function<void()> beforeAsking)
{
    SeekingAtEndSink* sink = new (std::nothrow) SeekingAtEndSink();
    if (!sink)
        return {};
    ComRef<SeekingAtEndSink> ref = ComRef<SeekingAtEndSink>::Share(sink);
    HRESULT hr = S_OK;
    sink->m_pin.reset(new (std::nothrow) InputPin(sink, &hr));
    if (!sink->m_pin || FAILED(hr))
        return {};
    sink->m_beforeAsking = std::move(beforeAsking);
    return ref;
}

CBasePin* SeekingAtEndSink::GetPin(int n)
{
    return n == 0 ? m_pin.get() : nullptr;
}

ComRef<IPin> SeekingAtEndSink::InputRef() const
{
    return ComRef<IPin>::Share(m_pin.get());
}

void SeekingAtEndSink::OnEndOfStream(IPin* upstream)
{
    ++m_endOfStreams;
    if (m_beforeAsking)
        m_beforeAsking();
    if (!upstream) {
        m_stopResult.store(VFW_E_NOT_CONNECTED);
        return;
    }
    IMediaSeeking* seeking = nullptr;
    HRESULT hr = upstream->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    if (SUCCEEDED(hr) && seeking) {
        LONGLONG stop = 0;
        hr = seeking->GetStopPosition(&stop);
        seeking->Release();
    }
    m_stopResult.store(hr);
}

}  // namespace qxtest
