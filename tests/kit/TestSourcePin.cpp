#include "tests/kit/TestSourcePin.h"
#include "BaseFilter.h"

namespace qxtest {

namespace {

// Big enough for any sample a test sends, should the switcher copy it.
const long kBufferSize = 16384;

}  // namespace

TestSourcePin::TestSourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
                             const CMediaType& type)
    : SingleTypeOutputPin(L"TestSourcePin", filter, lock, phr, name, type, kBufferSize),
      m_seeking(static_cast<IPin*>(this)), m_nameBag(static_cast<IPin*>(this))
{
}

STDMETHODIMP TestSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(&m_seeking), ppv);
    if (riid == IID_IPropertyBag && m_reportsStreamName)
        return GetInterface(static_cast<IPropertyBag*>(&m_nameBag), ppv);
    return SingleTypeOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

void TestSourcePin::ReportStreamName(const std::wstring& name)
{
    m_nameBag.SetName(name);
    m_reportsStreamName = true;
}

HRESULT TestSourcePin::CompleteConnect(IPin* receivePin)
{
    HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
    if (SUCCEEDED(hr))
        InterlockedIncrement(&m_completedConnections);
    return hr;
}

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
