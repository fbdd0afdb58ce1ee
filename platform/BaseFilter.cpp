/*
 * Carries the state, clock, name and graph membership of a filter, and drives its pins through
 * GetPinCount and GetPin. Stop, Pause and Run change the connected pins first and m_State last,
 * all under the filter lock. Pins are activated on the way out of Stopped, told to run on the way
 * into Running, and made inactive on the way back. The name, graph and event sink are swapped
 * together under m_csInfo, taken inside the filter lock.
 */
#include "BaseFilter.h"
#include "BasePin.h"
#include "EnumPins.h"
#include <cwchar>

CBaseFilter::CBaseFilter(LPCWSTR name, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(name, outer), m_clsid(clsid), m_pLock(lock)
{
}

CBaseFilter::~CBaseFilter()
{
    delete[] m_pName;
    if (m_pClock)
        m_pClock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // One pointer serves all three, since IBaseFilter derives from IMediaFilter and that from
    // IPersist.
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (riid == IID_IAMovieSetup)
        return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& now)
{
    if (!m_pClock)
        return VFW_E_NO_CLOCK;
    // Times are in units of 100 ns: with the clock at 50,000,000 and m_tStart at 30,000,000 the
    // result is 20,000,000, two seconds into the stream.
    HRESULT hr = m_pClock->GetTime(&now);
    if (SUCCEEDED(hr))
        now -= m_tStart;
    return hr;
}

LONG CBaseFilter::GetPinVersion()
{
    // An atomic read: the exchange stores 0 only where 0 already stands, so the value never
    // changes.
    return InterlockedCompareExchange(&m_PinVersion, 0, 0);
}

void CBaseFilter::IncrementPinVersion()
{
    InterlockedIncrement(&m_PinVersion);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Stop()
{
    CAutoLock lock(m_pLock);
    HRESULT result = S_OK;
    if (m_State != State_Stopped) {
        int count = GetPinCount();
        for (int i = 0; i < count; i++) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                // A failing pin does not keep the others from being stopped; the first failure is
                // what the caller gets. With S_OK, E_FAIL and E_OUTOFMEMORY from three pins, all
                // three are called and E_FAIL is returned.
                HRESULT hr = pin->Inactive();
                if (FAILED(hr) && SUCCEEDED(result))
                    result = hr;
            }
        }
    }
    m_State = State_Stopped;
    return result;
}

STDMETHODIMP CBaseFilter::Pause()
{
    CAutoLock lock(m_pLock);
    if (m_State == State_Stopped) {
        int count = GetPinCount();
        for (int i = 0; i < count; i++) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                // The first failure ends the call with m_State still Stopped, so the filter does
                // not report a pause it did not reach.
                HRESULT hr = pin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME start)
{
    CAutoLock lock(m_pLock);
    // Pins must be active before they run. Pause takes the filter lock again on this thread, so
    // that lock has to allow re-entry.
    if (m_State == State_Stopped) {
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    // Set before the pins run, so that StreamTime is already right for a pin that asks from its
    // Run. A filter already running takes the new start time, but its pins are not called again.
    m_tStart = start;
    if (m_State != State_Running) {
        int count = GetPinCount();
        for (int i = 0; i < count; i++) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Run(start);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* state)
{
    // The timeout is not used: the current state is given at once, without the filter lock, which
    // the atomic m_State allows.
    if (!state)
        return E_POINTER;
    *state = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* clock)
{
    CAutoLock lock(m_pLock);
    // The new clock is referenced before the old one is released; if both are the same object, the
    // other order could destroy it in between.
    if (clock)
        clock->AddRef();
    if (m_pClock)
        m_pClock->Release();
    m_pClock = clock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** clock)
{
    if (!clock)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    *clock = m_pClock;
    if (m_pClock)
        m_pClock->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumPins(this, nullptr);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin** ppPin)
{
    if (!ppPin)
        return E_POINTER;
    *ppPin = nullptr;
    if (!id)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    int count = GetPinCount();
    for (int i = 0; i < count; i++) {
        CBasePin* pin = GetPin(i);
        // The caller owns the reference added here. Pins without a match give VFW_E_NOT_FOUND,
        // with the output left null.
        if (pin && pin->NameIs(id)) {
            *ppPin = pin;
            pin->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* info)
{
    if (!info)
        return E_POINTER;
    // Under the name lock: a graph may be renaming the filter on another thread.
    CAutoLock lock(&m_csInfo);
    // A longer name is cut to MAX_FILTER_NAME - 1 characters and still ends in a null.
    if (m_pName)
        lstrcpynW(info->achName, m_pName, MAX_FILTER_NAME);
    else
        info->achName[0] = L'\0';
    info->pGraph = m_pGraph;
    if (m_pGraph)
        m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    CAutoLock lock(m_pLock);
    IMediaEventSink* eventSink = nullptr;
    if (graph) {
        IMediaEventSink* sink = nullptr;
        // Borrowed, like the graph itself: holding it would keep the graph alive.
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
            eventSink = sink;
            sink->Release();
        }
    }
    // A null name, or a failed allocation, leaves the filter nameless; the join still succeeds and
    // QueryFilterInfo then reports an empty name.
    WCHAR* newName = nullptr;
    if (name) {
        size_t len = wcslen(name);
        newName = new (std::nothrow) WCHAR[len + 1];
        if (newName)
            wcscpy(newName, name);
    }
    // The old name is freed only once no reader can be copying it.
    WCHAR* oldName = nullptr;
    {
        CAutoLock info(&m_csInfo);
        // A null graph means the filter is leaving: graph and sink both become null, and
        // NotifyEvent answers E_NOTIMPL from then on.
        m_pGraph = graph;
        m_pSink = eventSink;
        oldName = m_pName;
        m_pName = newName;
    }
    delete[] oldName;
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR* info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CBaseFilter::Register()
{
    return S_FALSE;
}

STDMETHODIMP CBaseFilter::Unregister()
{
    return S_FALSE;
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2)
{
    IMediaEventSink* sink = m_pSink;
    if (!sink)
        return E_NOTIMPL;
    return sink->Notify(code, param1, param2);
}
