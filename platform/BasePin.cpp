/*
 * Negotiates and holds the connection between a filter's pin and one peer. Connect hands the
 * wanted type to AgreeMediaType, which tries it directly or runs the types listed by both pins
 * through TryMediaTypes. Each trial is an AttemptConnection, which calls the peer's
 * ReceiveConnection. Both sides run CheckConnect, CheckMediaType, SetMediaType and CompleteConnect
 * in that order and call BreakConnect when one fails. Connections change only on a stopped filter
 * and under m_pLock, while the name has a lock of its own.
 */
#include "BasePin.h"
#include "BaseFilter.h"
#include "EnumMediaTypes.h"
#include <cwchar>
#include <new>

CBasePin::CBasePin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                   LPCWSTR pinName, PIN_DIRECTION dir)
    : CUnknown(objectName, nullptr), m_dir(dir), m_pLock(lock), m_pFilter(filter)
{
    // A constructor has no return value, so running out of memory is reported through phr, which
    // is otherwise left as the caller set it.
    if (!SetName(pinName ? pinName : L"") && phr)
        *phr = E_OUTOFMEMORY;
}

CBasePin::~CBasePin()
{
    if (m_Connected)
        m_Connected->Release();
    delete[] m_pName;
}

// The copy is made before the lock is taken and the old name is freed after it is dropped, so
// m_csName covers just the pointer swap. When the allocation fails the pin keeps its previous
// name.
bool CBasePin::SetName(LPCWSTR name)
{
    if (!name)
        return false;
    size_t len = wcslen(name);
    WCHAR* copy = new (std::nothrow) WCHAR[len + 1];
    if (!copy)
        return false;
    wcscpy(copy, name);
    WCHAR* old;
    {
        CAutoLock lock(&m_csName);
        old = m_pName;
        m_pName = copy;
    }
    delete[] old;
    return true;
}

// A null argument matches nothing, and neither does a pin whose first name could not be allocated.
bool CBasePin::NameIs(LPCWSTR name) const
{
    CAutoLock lock(&m_csName);
    return m_pName && name && wcscmp(m_pName, name) == 0;
}

LPWSTR CBasePin::TaskCopyOfName() const
{
    CAutoLock lock(&m_csName);
    LPCWSTR name = m_pName ? m_pName : L"";
    // The terminator is counted too: with a two-byte WCHAR, a name of 5 characters takes (5 + 1) *
    // 2 = 12 bytes.
    size_t bytes = (wcslen(name) + 1) * sizeof(WCHAR);
    LPWSTR copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy)
        memcpy(copy, name, bytes);
    return copy;
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IPin)
        return GetInterface(static_cast<IPin*>(this), ppv);
    if (riid == IID_IQualityControl)
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// A pin lives as long as its filter, so its references are the filter's.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef()
{
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease()
{
    return m_pFilter->Release();
}

bool CBasePin::IsStopped() const
{
    return m_pFilter->IsStopped();
}

STDMETHODIMP CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* pmt)
{
    if (!receivePin)
        return E_POINTER;
    ASSERT_NOT_HELD(&m_csName);  // held only while the name is read or written
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    CMediaType partial;
    if (pmt)
        partial = *pmt;
    return AgreeMediaType(receivePin, &partial);
}

HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* partial)
{
    // A fully specified type gets a single attempt, and the caller sees that attempt's own error.
    if (!partial->IsPartiallySpecified())
        return AttemptConnection(receivePin, partial);

    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    // The receiving pin's preferences first, then ours.
    for (int round = 0; round < 2; round++) {
        IEnumMediaTypes* types = nullptr;
        HRESULT hr = round == 0 ? receivePin->EnumMediaTypes(&types) : EnumMediaTypes(&types);
        // A pin that cannot list its types does not end the search, since the other pin's list may
        // still hold a match.
        if (FAILED(hr) || !types)
            continue;
        hr = TryMediaTypes(receivePin, partial, types);
        types->Release();
        if (SUCCEEDED(hr))
            return hr;
        // The two general codes never replace a more telling one. If the first round ends in
        // VFW_E_TYPE_NOT_ACCEPTED and the second in VFW_E_NO_ACCEPTABLE_TYPES, the caller gets
        // VFW_E_TYPE_NOT_ACCEPTED.
        if (hr != E_FAIL && hr != VFW_E_NO_ACCEPTABLE_TYPES)
            last = hr;
    }
    return last;
}

// Stops at the first type that connects. Types that do not fit the partial one are skipped without
// touching the result, so a failure reports the last real attempt, or VFW_E_NO_ACCEPTABLE_TYPES
// when there was none.
HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types)
{
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    types->Reset();
    for (;;) {
        AM_MEDIA_TYPE* candidate = nullptr;
        ULONG fetched = 0;
        if (types->Next(1, &candidate, &fetched) != S_OK || fetched != 1)
            break;
        CMediaType mt(*candidate);
        // Freed as soon as it is copied, so that none of the ways out of the loop body can leak
        // it.
        DeleteMediaType(candidate);
        if (!mt.MatchesPartial(partial))
            continue;
        HRESULT hr = AttemptConnection(receivePin, &mt);
        if (SUCCEEDED(hr))
            return hr;
        last = hr;
    }
    return last;
}

// Runs under the lock taken by Connect. On failure the pin is left unconnected, which is what lets
// TryMediaTypes go on to the next type with the same peer.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* pmt)
{
    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    // Only S_OK accepts. A hook that answers S_FALSE has not failed, so its answer is turned into
    // an error here; otherwise the caller would take it for a connection.
    if (hr != S_OK) {
        BreakConnect();
        return SUCCEEDED(hr) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    // Set ahead of the remaining hooks, so that they and the peer's calls back into this pin
    // already find the connection.
    m_Connected = receivePin;
    m_Connected->AddRef();
    hr = SetMediaType(pmt);
    if (SUCCEEDED(hr)) {
        hr = receivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(receivePin);
            if (SUCCEEDED(hr))
                return hr;
            // The peer has accepted by now and holds this pin as its partner, so it must be told
            // to let go as well.
            receivePin->Disconnect();
        }
    }
    m_Connected->Release();
    m_Connected = nullptr;
    // The peer pointer is already null here, whereas Disconnect calls the hook with it still set.
    // An override of BreakConnect must cope with both, and with being called after CheckConnect
    // refused the peer.
    BreakConnect();
    return hr;
}

// The receiving side of AttemptConnection, called while the connecting pin holds its own lock.
// Unlike there, a CheckMediaType failure is reported as VFW_E_TYPE_NOT_ACCEPTED whatever its code.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* pmt)
{
    if (!connector || !pmt)
        return E_POINTER;
    ASSERT_NOT_HELD(&m_csName);
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType mt(*pmt);
    hr = CheckMediaType(&mt);
    if (hr != S_OK) {
        BreakConnect();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    m_Connected = connector;
    m_Connected->AddRef();
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr))
        hr = CompleteConnect(connector);
    if (FAILED(hr)) {
        m_Connected->Release();
        m_Connected = nullptr;
        BreakConnect();
    }
    return hr;
}

STDMETHODIMP CBasePin::Disconnect()
{
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    if (!m_Connected)
        return S_FALSE;
    // The hook comes first and may refuse, in which case the connection and its reference stay as
    // they were.
    HRESULT hr = BreakConnect();
    if (FAILED(hr))
        return hr;
    m_Connected->Release();
    m_Connected = nullptr;
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pin)
{
    if (!pin)
        return E_POINTER;
    // No pin lock: that is the filter lock, which Stop holds while it waits for
    // the streaming threads, and a renderer asks its way upstream on them (the
    // seeking pass-through, at end of stream). Connections change only while
    // the graph is stopped, so the peer cannot go under a streaming caller.
    *pin = m_Connected;
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    m_Connected->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_Connected) {
        // Cleared so that a caller who frees the type regardless finds no format block in it.
        memset(pmt, 0, sizeof(*pmt));
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* info)
{
    if (!info)
        return E_POINTER;
    info->pFilter = m_pFilter;
    // The caller receives this reference and has to release pFilter.
    m_pFilter->AddRef();
    {
        CAutoLock lock(&m_csName);
        // Longer names are cut to MAX_PIN_NAME - 1 characters, and the result is still terminated.
        lstrcpynW(info->achName, m_pName ? m_pName : L"", MAX_PIN_NAME);
    }
    info->dir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* dir)
{
    if (!dir)
        return E_POINTER;
    *dir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* id)
{
    if (!id)
        return E_POINTER;
    *id = TaskCopyOfName();
    return *id ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return E_POINTER;
    CMediaType mt(*pmt);
    // Failures from the hook become S_FALSE too, so the caller gets a plain yes or no.
    return CheckMediaType(&mt) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumMediaTypes(this, nullptr);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream()
{
    return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    m_tStart = start;
    m_tStop = stop;
    m_dRate = rate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter*, Quality)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* sink)
{
    CAutoLock lock(m_pLock);
    m_pQSink = sink;  // borrowed, as the interface's contract says
    return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt)
{
    return m_mt.Set(*pmt);
}

HRESULT CBasePin::CheckConnect(IPin* pin)
{
    PIN_DIRECTION dir;
    HRESULT hr = pin->QueryDirection(&dir);
    if (FAILED(hr))
        return hr;
    // Two inputs or two outputs cannot be joined. An override that adds checks should still call
    // this one to keep that rule.
    return dir == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect()
{
    return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*)
{
    return S_OK;
}

HRESULT CBasePin::GetMediaType(int, CMediaType*)
{
    return E_UNEXPECTED;
}
