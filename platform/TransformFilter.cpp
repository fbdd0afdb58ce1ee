/*
 * Carries samples from an input pin through a transform to an output pin, with the pins handing
 * most decisions to the filter. A sample enters at the input's Receive under m_csReceive, goes to
 * the filter's Receive, which fetches an output buffer and calls Transform, and leaves through the
 * output's Deliver. State changes and flushes hold m_csFilter instead. Stop and Pause take
 * m_csFilter before m_csReceive, and new code needing both must keep that order.
 */
#include "TransformFilter.h"
#include "PosPassThru.h"
#include <new>

// ---- input pin ----

CTransformInputPin::CTransformInputPin(LPCWSTR objectName, CTransformFilter* filter, HRESULT* phr,
                                       LPCWSTR pinName)
    : CBaseInputPin(objectName, filter, &filter->m_csFilter, phr, pinName), m_pTransformFilter(filter)
{
}

HRESULT CTransformInputPin::CheckConnect(IPin* pin)
{
    // Only a failure code from the filter ends the attempt here; any success code lets the base
    // class go on to its own checks.
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pin);
    return FAILED(hr) ? hr : CBaseInputPin::CheckConnect(pin);
}

HRESULT CTransformInputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receivePin)
{
    // The filter may refuse before the base class completes the connection; the output pin does
    // these two steps in the opposite order.
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, receivePin);
    return FAILED(hr) ? hr : CBaseInputPin::CompleteConnect(receivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* pmt)
{
    // Anything but S_OK refuses the type, S_FALSE included, and is returned unchanged.
    HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    // With the output already connected, the new input type must also be convertible to the type
    // agreed there. Otherwise the output's own CheckMediaType makes that test later.
    CTransformOutputPin* out = m_pTransformFilter->m_pOutput;
    if (out && out->IsConnected())
        return m_pTransformFilter->CheckTransform(pmt, &out->CurrentMediaType());
    return S_OK;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* pmt)
{
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    return FAILED(hr) ? hr : m_pTransformFilter->SetMediaType(PINDIR_INPUT, pmt);
}

HRESULT CTransformInputPin::CheckStreaming()
{
    CTransformOutputPin* out = m_pTransformFilter->m_pOutput;
    if (!out || !out->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return CBaseInputPin::CheckStreaming();
}

STDMETHODIMP CTransformInputPin::Receive(IMediaSample* sample)
{
    // Held through the transform and the delivery downstream, so samples pass one at a time and
    // Stop can wait for the current one by taking the same lock.
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CBaseInputPin::Receive(sample);
    // S_FALSE from the base class is a success code but not permission to go on, so the sample
    // goes no further and the code returns to upstream.
    if (hr == S_OK)
        hr = m_pTransformFilter->Receive(sample);
    return hr;
}

STDMETHODIMP CTransformInputPin::EndOfStream()
{
    // The receive lock keeps the end of stream from overtaking a sample still being transformed.
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    if (hr == S_OK)
        hr = m_pTransformFilter->EndOfStream();
    return hr;
}

STDMETHODIMP CTransformInputPin::BeginFlush()
{
    // Takes the filter lock and not m_csReceive: a Receive blocked downstream may hold that one,
    // and this flush is what has to free it.
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* out = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || !out || !out->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // This pin begins flushing before downstream does, so no new sample slips in behind the flush.
    HRESULT hr = CBaseInputPin::BeginFlush();
    return FAILED(hr) ? hr : m_pTransformFilter->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush()
{
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* out = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || !out || !out->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The reverse of BeginFlush: downstream leaves the flush first, and only then does this pin
    // accept samples again.
    HRESULT hr = m_pTransformFilter->EndFlush();
    return FAILED(hr) ? hr : CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    // The base class records the segment on this pin before the filter sends it downstream.
    CBasePin::NewSegment(start, stop, rate);
    return m_pTransformFilter->NewSegment(start, stop, rate);
}

// ---- output pin ----

CTransformOutputPin::CTransformOutputPin(LPCWSTR objectName, CTransformFilter* filter, HRESULT* phr,
                                         LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, &filter->m_csFilter, phr, pinName), m_pTransformFilter(filter)
{
    // Made with the pin, not on the first request: renderers ask for seeking on
    // their streaming threads, where taking the filter lock to create it could
    // deadlock against Stop, which holds that lock while it waits for streaming.
    m_pPosition = new (std::nothrow)
        CPosPassThru(L"Seeking pass-through", static_cast<IPin*>(this), phr, filter->m_pInput);
    // The pass-through was given the value m_pInput has now, so the input pin must be made before
    // the output pin.
    if (!m_pPosition && phr)
        *phr = E_OUTOFMEMORY;
}

CTransformOutputPin::~CTransformOutputPin()
{
    delete m_pPosition;
}

STDMETHODIMP CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // The pass-through was created with this pin as its outer unknown, so references to these
    // interfaces count on the pin.
    if ((riid == IID_IMediaSeeking || riid == IID_IMediaPosition) && m_pPosition)
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pin)
{
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pin);
    return FAILED(hr) ? hr : CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTransformOutputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receivePin)
{
    HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
    return FAILED(hr) ? hr : m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, receivePin);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* pmt)
{
    // Transform checks need a pair of types, so no output type is accepted until the input is
    // connected.
    CTransformInputPin* in = m_pTransformFilter->m_pInput;
    if (!in || !in->IsConnected())
        return E_INVALIDARG;
    return m_pTransformFilter->CheckTransform(&in->CurrentMediaType(), pmt);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmt)
{
    HRESULT hr = CBaseOutputPin::SetMediaType(pmt);
    return FAILED(hr) ? hr : m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    return m_pTransformFilter->DecideBufferSize(allocator, request);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* pmt)
{
    CTransformInputPin* in = m_pTransformFilter->m_pInput;
    if (!in || !in->IsConnected())
        return E_UNEXPECTED;
    return m_pTransformFilter->GetMediaType(position, pmt);
}

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter*, Quality q)
{
    // S_FALSE means the filter did not deal with the message, which then goes to the upstream pin.
    // Other results, errors included, end it here.
    HRESULT hr = m_pTransformFilter->AlterQuality(q);
    if (hr != S_FALSE)
        return hr;
    CTransformInputPin* in = m_pTransformFilter->m_pInput;
    // GetConnected lends its pointer without a reference; only the queried interface below is
    // released.
    IPin* upstream = in ? in->GetConnected() : nullptr;
    if (!upstream)
        return VFW_E_NOT_CONNECTED;
    IQualityControl* qc = nullptr;
    hr = upstream->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&qc));
    if (FAILED(hr))
        return VFW_E_NOT_FOUND;
    hr = qc->Notify(static_cast<IBaseFilter*>(m_pTransformFilter), q);
    qc->Release();
    return hr;
}

// ---- filter ----

CTransformFilter::CTransformFilter(LPCWSTR name, LPUNKNOWN outer, REFCLSID clsid)
    : CBaseFilter(name, outer, &m_csFilter, clsid)
{
}

CTransformFilter::~CTransformFilter()
{
    delete m_pInput;
    delete m_pOutput;
}

// Pin 0 is the input and pin 1 the output. The answer is null for other indices and for a pin not
// yet made, so callers must check it.
CBasePin* CTransformFilter::GetPin(int n)
{
    if (n == 0)
        return m_pInput;
    if (n == 1)
        return m_pOutput;
    return nullptr;
}

STDMETHODIMP CTransformFilter::Stop()
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped)
        return S_OK;
    // Whatever is connected: the inputs first, so that samples still arriving
    // are refused and upstream threads waiting for buffers return; then the
    // output's buffers, so that a delivery waiting for one inside the receive
    // lock returns too; then wait for streaming to end.
    int count = GetPinCount();
    // Walks all pins rather than m_pInput alone, so that further inputs of a derived filter are
    // stopped too.
    for (int i = 0; i < count; i++) {
        CBasePin* pin = GetPin(i);
        if (pin && pin != m_pOutput && pin->IsConnected())
            pin->Inactive();
    }
    // Matches the condition under which Pause calls StartStreaming, so StopStreaming is not called
    // for a filter that never started.
    bool streaming = m_pInput && m_pInput->IsConnected() && m_pOutput && m_pOutput->IsConnected();
    // Set before the output's buffers are withdrawn, so a Receive that then fails to get one can
    // tell a stop from an error, as CTransInPlaceFilter::Receive does.
    m_bStopping = true;
    if (m_pOutput && m_pOutput->IsConnected())
        m_pOutput->Inactive();
    // Waits for a Receive or EndOfStream in progress. Taken any earlier, it could deadlock with a
    // delivery waiting for a buffer that only the steps above release.
    CAutoLock receiving(&m_csReceive);
    HRESULT hr = streaming ? StopStreaming() : S_OK;
    // If StopStreaming fails, the old state stays. Clearing the flag lets the next Pause after a
    // stop announce the end of stream again.
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
    }
    m_bStopping = false;
    return hr;
}

STDMETHODIMP CTransformFilter::Pause()
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Paused)
        return S_OK;
    HRESULT hr = S_OK;
    // The flag keeps this to one end of stream between stops, however often the filter goes
    // between running and paused.
    if (!m_pInput || !m_pInput->IsConnected()) {
        // Nothing will ever arrive: tell downstream at once.
        if (m_pOutput && m_pOutput->IsConnected() && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = true;
        }
        m_State = State_Paused;
    } else if (!m_pOutput || !m_pOutput->IsConnected()) {
        // Without an output nothing can stream: CheckStreaming turns samples away, so only the
        // state changes.
        m_State = State_Paused;
    } else {
        // Coming from running, streaming has already started. From stopped, StartStreaming must
        // succeed before the base class pauses and activates the pins, so the filter is ready for
        // its first sample.
        if (m_State == State_Stopped) {
            CAutoLock receiving(&m_csReceive);
            hr = StartStreaming();
        }
        if (SUCCEEDED(hr))
            hr = CBaseFilter::Pause();
    }
    return hr;
}

// Reached only when a derived filter overrides neither this nor Receive; in-place filters replace
// Receive and use a one-sample Transform.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*)
{
    return E_UNEXPECTED;
}

HRESULT CTransformFilter::Receive(IMediaSample* sample)
{
    IMediaSample* out = nullptr;
    // No times are passed, and nothing is copied from the input sample here: setting times, flags
    // and data length on the output is left to Transform.
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    hr = Transform(sample, out);
    // S_FALSE from Transform drops the sample, and upstream is told S_OK so that it keeps sending.
    // Other codes go back unchanged.
    if (hr == S_OK)
        hr = m_pOutput->Deliver(out);
    else if (hr == S_FALSE)
        hr = S_OK;
    // Gives up this method's own reference on each path, whether the sample was delivered, dropped
    // or failed.
    out->Release();
    return hr;
}

HRESULT CTransformFilter::EndOfStream()
{
    return m_pOutput ? m_pOutput->DeliverEndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CTransformFilter::BeginFlush()
{
    return m_pOutput ? m_pOutput->DeliverBeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CTransformFilter::EndFlush()
{
    return m_pOutput ? m_pOutput->DeliverEndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return m_pOutput ? m_pOutput->DeliverNewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

HRESULT CTransformFilter::ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* pmt)
{
    if (!m_pGraph)
        return VFW_E_NOT_IN_GRAPH;
    // Only IFilterGraph2 can reconnect with a given type. With the plain graph interface pmt is
    // ignored and the pins negotiate afresh, so the caller cannot count on getting the type it
    // asked for.
    IFilterGraph2* graph2 = nullptr;
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&graph2)))) {
        HRESULT hr = graph2->ReconnectEx(pin, pmt);
        graph2->Release();
        return hr;
    }
    return m_pGraph->Reconnect(pin);
}
