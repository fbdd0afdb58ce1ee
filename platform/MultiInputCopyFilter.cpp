/*
 * Takes samples from several inputs, copies each media sample into a buffer of the single output
 * and sends the copy downstream. ReceiveFrom is the data path: it checks the sample, calls Copy,
 * lets Transform change or drop the result, and delivers it, all under m_csReceive. Stop, Pause,
 * Run and the flushes work under m_csFilter, and Stop takes m_csReceive as well once the pins are
 * inactive. Two flags join the paths: m_bStopping explains to ReceiveFrom why no buffer came, and
 * m_bOutputFlushing merges the flushes of several inputs into one.
 */
#include "MultiInputCopyFilter.h"
#include <cstring>

CMultiInputCopyFilter::CMultiInputCopyFilter(LPCWSTR name, LPUNKNOWN outer, REFCLSID clsid)
    : CBaseFilter(name, outer, &m_csFilter, clsid)
{
}

CMultiInputCopyFilter::~CMultiInputCopyFilter()
{
    for (CCopyInputPin* pin : m_Inputs)
        delete pin;
    m_Inputs.RemoveAll();
    delete m_pOutput;
}

// Inputs come first in list order, then the output: with three inputs, 0 to 2 are inputs and 3 is
// the output. Other numbers, and the output's while none is set, give null.
CBasePin* CMultiInputCopyFilter::GetPin(int n)
{
    if (n >= 0 && n < m_Inputs.GetCount())
        return m_Inputs.Get(n);
    return n == m_Inputs.GetCount() ? m_pOutput : nullptr;
}

// On false the pin is not in the list, so the destructor will not delete it.
bool CMultiInputCopyFilter::AddInput(CCopyInputPin* pin)
{
    ASSERT_HELD(&m_csFilter);
    return pin && m_Inputs.AddTail(pin);
}

bool CMultiInputCopyFilter::AnyInputConnected() const
{
    for (CCopyInputPin* pin : m_Inputs) {
        if (pin->IsConnected())
            return true;
    }
    return false;
}

IPin* CMultiInputCopyFilter::SeekingInputPin()
{
    return ActiveInput();
}

// Null when the first input is itself the active one, so that its upstream is not positioned
// twice.
IPin* CMultiInputCopyFilter::AlsoPositionedInputPin()
{
    CCopyInputPin* first = FirstInput();
    return first && first != ActiveInput() && first->IsConnected() ? first : nullptr;
}

// The peers are taken under the filter lock, in rounds of a few on the
// stack; the calls into the filters upstream are made without it.
void CMultiInputCopyFilter::AskUpstreamStates()
{
    const int most = 8;
    for (int from = 0;; from += most) {
        CCopyInputPin* pins[most] = {};
        IPin* peers[most] = {};
        int count = 0;
        {
            CAutoLock lock(&m_csFilter);
            if (m_State == State_Stopped)
                return;
            for (; count < most && from + count < m_Inputs.GetCount(); count++) {
                pins[count] = m_Inputs.Get(from + count);
                peers[count] = pins[count]->GetConnected();
                // Keeps the peer alive once the lock is gone, even if the pin is disconnected
                // meanwhile.
                if (peers[count])
                    peers[count]->AddRef();
            }
        }
        if (count == 0)
            return;
        for (int i = 0; i < count; i++) {
            bool streams = false;
            PIN_INFO info = {};
            if (peers[i] && SUCCEEDED(peers[i]->QueryPinInfo(&info)) && info.pFilter) {
                FILTER_STATE state = State_Stopped;
                // A timeout of zero asks without waiting for a transition to finish. QueryPinInfo
                // handed out a reference on the filter, released next.
                streams = SUCCEEDED(info.pFilter->GetState(0, &state)) && state != State_Stopped;
                info.pFilter->Release();
            }
            pins[i]->KeepUpstreamStreams(streams);
            if (peers[i])
                peers[i]->Release();
        }
    }
}

STDMETHODIMP CMultiInputCopyFilter::Stop()
{
    ASSERT_NOT_HELD(&m_csReceive);
    // Must precede the filter lock. The state is tested again below because it may change between
    // the two.
    AskUpstreamStates();
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped)
        return S_OK;
    // The inputs first, so that samples still arriving are refused and
    // upstream threads waiting for buffers return; then the output's buffers,
    // so that a delivery waiting for one inside the receive lock returns too;
    // then wait for streaming to end.
    for (CCopyInputPin* pin : m_Inputs) {
        if (pin->IsConnected())
            pin->Inactive();
    }
    const bool outputConnected = m_pOutput && m_pOutput->IsConnected();
    // The same condition under which Pause calls StartStreaming, so that StopStreaming is not
    // called for a filter that never had both ends connected.
    const bool streaming = AnyInputConnected() && outputConnected;
    // Set before the output's buffers go, so that a Copy failing because of it already sees the
    // flag.
    m_bStopping = true;
    if (outputConnected)
        m_pOutput->Inactive();
    // Waits for the sample now in ReceiveFrom to finish; StopStreaming then runs with no sample in
    // progress.
    CAutoLock receiving(&m_csReceive);
    HRESULT hr = streaming ? StopStreaming() : S_OK;
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = false;
        m_bOutputFlushing = false;
    }
    // Cleared with m_csReceive still held: a ReceiveFrom cut short by this Stop has read the flag
    // by now.
    m_bStopping = false;
    return hr;
}

STDMETHODIMP CMultiInputCopyFilter::Pause()
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Paused)
        return S_OK;
    const bool outputConnected = m_pOutput && m_pOutput->IsConnected();
    if (!AnyInputConnected()) {
        // Nothing will ever arrive: tell downstream at once.
        if (outputConnected && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            // Remembered until Stop, so that pausing again after Run does not repeat the end of
            // stream.
            m_bEOSDelivered = true;
        }
        m_State = State_Paused;
        return S_OK;
    }
    if (!outputConnected) {
        m_State = State_Paused;
        return S_OK;
    }
    // Coming from running, the pins are active already and only the state changes.
    if (m_State == State_Stopped) {
        HRESULT hr = S_OK;
        {
            // Keeps samples out of ReceiveFrom while StartStreaming prepares; released before the
            // pins are activated.
            CAutoLock receiving(&m_csReceive);
            hr = StartStreaming();
        }
        for (int i = 0; SUCCEEDED(hr) && i < m_Inputs.GetCount(); i++) {
            if (m_Inputs.Get(i)->IsConnected())
                hr = m_Inputs.Get(i)->Active();
        }
        if (SUCCEEDED(hr))
            hr = m_pOutput->Active();
        if (FAILED(hr))
            return hr;
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CMultiInputCopyFilter::Run(REFERENCE_TIME start)
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped) {
        // Pause does all the starting work and enters m_csFilter again on this thread. If it
        // fails, the state is not set to running.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    // The pins have nothing to do at run time: the clock is the renderer's.
    m_tStart = start;
    m_State = State_Running;
    return S_OK;
}

HRESULT CMultiInputCopyFilter::DeliverEndOfStream()
{
    return m_pOutput ? m_pOutput->DeliverEndOfStream() : VFW_E_NOT_CONNECTED;
}

// The input's own checks, then the copy: the upstream's buffer is never
// written and never leaves this filter.
HRESULT CMultiInputCopyFilter::ReceiveFrom(CCopyInputPin* from, IMediaSample* sample, int ticket)
{
    ASSERT_NOT_HELD(&m_csFilter);
    CAutoLock lock(&m_csReceive);
    HRESULT hr = from->CheckSample(sample);
    // Compares with S_OK, not SUCCEEDED: an S_FALSE from the check also ends here and goes back to
    // the upstream as it is.
    if (hr != S_OK)
        return hr;
    // Samples of other streams are passed on as they are, without copy or Transform.
    if (from->SampleProps()->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(sample);
    IMediaSample* copy = Copy(from, sample);
    if (!copy)
        return m_bStopping ? VFW_E_WRONG_STATE : E_UNEXPECTED;
    hr = Transform(from, copy, ticket);
    if (hr == S_OK)
        hr = m_pOutput->Deliver(copy);
    else if (hr == S_FALSE)
        hr = S_OK;  // the filter chose to drop this one
    copy->Release();
    return hr;
}

// Returns a sample the caller must release, or null. Null does not tell a missing buffer from
// unusable data, which is why ReceiveFrom consults m_bStopping.
IMediaSample* CMultiInputCopyFilter::Copy(CCopyInputPin* from, IMediaSample* source)
{
    const AM_SAMPLE2_PROPERTIES* props = from->SampleProps();
    REFERENCE_TIME start = props->tStart, stop = props->tStop;
    bool timed = (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) != 0;
    IMediaSample* dest = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&dest, timed ? &start : nullptr, timed ? &stop : nullptr, 0);
    if (FAILED(hr) || !dest)
        return nullptr;

    BYTE* bytesFrom = nullptr;
    BYTE* bytesTo = nullptr;
    long length = source->GetActualDataLength();
    // The length is checked before any byte is written: 4096 bytes offered to a buffer of 2048
    // give the buffer back and return null.
    if (FAILED(source->GetPointer(&bytesFrom)) || FAILED(dest->GetPointer(&bytesTo)) || length > dest->GetSize() ||
        length < 0) {
        dest->Release();
        return nullptr;
    }
    memcpy(bytesTo, bytesFrom, static_cast<size_t>(length));
    dest->SetActualDataLength(length);
    // A start without a valid stop is passed on as a start alone.
    if (timed)
        dest->SetTime(&start, (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &stop : nullptr);
    // Written as TRUE or FALSE each time, so that a reused buffer keeps no flag from an earlier
    // sample.
    dest->SetSyncPoint((props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) ? TRUE : FALSE);
    dest->SetDiscontinuity((props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) ? TRUE : FALSE);
    dest->SetPreroll((props->dwSampleFlags & AM_SAMPLE_PREROLL) ? TRUE : FALSE);
    if (props->dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
        if (props->pMediaType) {
            dest->SetMediaType(props->pMediaType);
        } else {
            // A sample without IMediaSample2 lends no type pointer: ask it.
            AM_MEDIA_TYPE* attached = nullptr;
            if (source->GetMediaType(&attached) == S_OK && attached) {
                dest->SetMediaType(attached);
                // GetMediaType hands over a type the caller must free; the one in props is only
                // lent and is left alone.
                DeleteMediaType(attached);
            }
        }
    }
    LONGLONG mediaStart, mediaStop;
    if (source->GetMediaTime(&mediaStart, &mediaStop) == S_OK)
        dest->SetMediaTime(&mediaStart, &mediaStop);
    return dest;
}

bool CMultiInputCopyFilter::FlushPasses(CCopyInputPin* from) const
{
    return from->IsConnected() && m_pOutput && m_pOutput->IsConnected();
}

// A seek flushes every input of a splitter: downstream hears one flush,
// begun by the first input that flushes.
HRESULT CMultiInputCopyFilter::BeginFlushFrom(CCopyInputPin* from)
{
    ASSERT_NOT_HELD(&m_csReceive);
    CAutoLock lock(&m_csFilter);
    if (!FlushPasses(from))
        return VFW_E_NOT_CONNECTED;
    // The qualified name calls the base class directly, past any override in the pin. The input
    // refuses samples before downstream hears of the flush.
    HRESULT hr = from->CBaseInputPin::BeginFlush();
    if (FAILED(hr) || m_bOutputFlushing)
        return hr;
    m_bOutputFlushing = true;
    return m_pOutput->DeliverBeginFlush();
}

// ... and ended by the last one. Until then every input's samples are held back.
HRESULT CMultiInputCopyFilter::EndFlushFrom(CCopyInputPin* from)
{
    ASSERT_NOT_HELD(&m_csReceive);
    CAutoLock lock(&m_csFilter);
    if (!FlushPasses(from))
        return VFW_E_NOT_CONNECTED;
    // Ends this input's own flush first, so the loop below finds only others still flushing. If A
    // and B flush and A ends first, B keeps the output flushing; B's end then goes downstream.
    HRESULT hr = from->CBaseInputPin::EndFlush();
    if (FAILED(hr))
        return hr;
    InputFlushed(from);
    for (CCopyInputPin* pin : m_Inputs) {
        if (pin->IsConnected() && pin->IsFlushing())
            return S_OK;
    }
    hr = m_pOutput->DeliverEndFlush();
    m_bOutputFlushing = false;
    return hr;
}

// Every input keeps its own segment; only the active one's goes downstream.
HRESULT CMultiInputCopyFilter::NewSegmentFrom(CCopyInputPin* from, REFERENCE_TIME start, REFERENCE_TIME stop,
                                              double rate)
{
    from->CBasePin::NewSegment(start, stop, rate);
    if (from != ActiveInput())
        return S_OK;
    return m_pOutput ? m_pOutput->DeliverNewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

// ReconnectEx can carry the type; a graph without IFilterGraph2 gets a plain Reconnect and pmt is
// not used.
HRESULT CMultiInputCopyFilter::ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* pmt)
{
    if (!m_pGraph)
        return VFW_E_NOT_IN_GRAPH;
    IFilterGraph2* graph2 = nullptr;
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&graph2)))) {
        HRESULT hr = graph2->ReconnectEx(pin, pmt);
        graph2->Release();
        return hr;
    }
    return m_pGraph->Reconnect(pin);
}
