/*
 * Answers seeking and position calls on an output by repeating them on the pin upstream of an
 * input. Each call finds its target afresh through Peer and PeerOf and keeps no interface between
 * calls, so it follows a change of connection or of active input. Getters go to one upstream,
 * while setters may first go to a second one named by the CSeekingInput. The IDispatch methods are
 * not forwarded and offer no automation.
 */
#include "PosPassThru.h"

// Without an input pin every call answers E_NOTIMPL.
CPosPassThru::CPosPassThru(LPCWSTR name, LPUNKNOWN outer, HRESULT*, IPin* inputPin)
    : CUnknown(name, outer), m_pInputPin(inputPin)
{
}

// Keeps the object rather than a pin, so the input is chosen at each call. m_pSeekingInput must
// stay valid as long as calls can arrive. The HRESULT pointer is not written to.
CPosPassThru::CPosPassThru(LPCWSTR name, LPUNKNOWN outer, HRESULT*, CSeekingInput* input)
    : CUnknown(name, outer), m_pSeekingInput(input)
{
}

STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    // IMediaPosition derives from IDispatch, so one pointer serves both identifiers. IMediaSeeking
    // does not and has its own branch.
    if (riid == IID_IMediaPosition || riid == IID_IDispatch)
        return GetInterface(static_cast<IMediaPosition*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Finds the input to forward through, then its upstream's interface. On success the caller owns a
// reference in out and must release it, as the forwarding macros do.
template <class I>
HRESULT CPosPassThru::Peer(REFIID iid, I** out)
{
    *out = nullptr;
    // The CSeekingInput wins when there is one; otherwise the pin given at construction is used.
    IPin* input = m_pSeekingInput ? m_pSeekingInput->SeekingInputPin() : m_pInputPin;
    // The two errors differ: a CSeekingInput with no pin to offer counts as not connected, while
    // an object built with a null pin supports nothing.
    if (!input)
        return m_pSeekingInput ? VFW_E_NOT_CONNECTED : E_NOTIMPL;
    return PeerOf(input, iid, out);
}

// Kept apart from Peer so that FORWARD_SET can reach the upstream of a second input by the same
// steps.
template <class I>
HRESULT CPosPassThru::PeerOf(IPin* input, REFIID iid, I** out)
{
    *out = nullptr;
    IPin* upstream = nullptr;
    HRESULT hr = input->ConnectedTo(&upstream);
    // Whatever ConnectedTo reports, callers see the one code for a missing connection.
    if (FAILED(hr) || !upstream)
        return VFW_E_NOT_CONNECTED;
    hr = upstream->QueryInterface(iid, reinterpret_cast<void**>(out));
    // ConnectedTo added a reference to the pin. The interface in out holds its own, so the pin's
    // can go at once.
    upstream->Release();
    // An upstream that lacks the interface looks to the caller like a method not implemented,
    // whatever code QueryInterface gave.
    return FAILED(hr) ? E_NOTIMPL : S_OK;
}

// Each forwarder obtains the peer's interface, makes the same call and releases it.
#define FORWARD(Iface, call)                                                  \
    {                                                                         \
        Iface* peer = nullptr;                                                \
        HRESULT hr = Peer(IID_##Iface, &peer);                                \
        if (FAILED(hr))                                                       \
            return hr;                                                        \
        hr = peer->call;                                                      \
        peer->Release();                                                      \
        return hr;                                                            \
    }

// A setter goes to the second pin's upstream first, whatever it answers.
#define FORWARD_SET(Iface, call)                                                              \
    {                                                                                         \
        IPin* also = m_pSeekingInput ? m_pSeekingInput->AlsoPositionedInputPin() : nullptr;  \
        Iface* alsoPeer = nullptr;                                                            \
        if (also && SUCCEEDED(PeerOf(also, IID_##Iface, &alsoPeer))) {                        \
            alsoPeer->call;                                                                   \
            alsoPeer->Release();                                                              \
        }                                                                                     \
        FORWARD(Iface, call)                                                                  \
    }

// Each macro supplies the whole function body, braces included, so no semicolon follows. Calls
// that change something (time format, positions, rate, stop time, preroll) use FORWARD_SET, the
// rest FORWARD. With a second input, SetRate(2.0) reaches that input's upstream first and the
// active one after it, and only the latter's result is returned. A second upstream that is missing
// or lacks the interface is passed over; if the active one is missing, the call fails although the
// second may already have been set.
STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* caps) FORWARD(IMediaSeeking, GetCapabilities(caps))
STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* caps) FORWARD(IMediaSeeking, CheckCapabilities(caps))
STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* f) FORWARD(IMediaSeeking, IsFormatSupported(f))
STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* f) FORWARD(IMediaSeeking, QueryPreferredFormat(f))
STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* f) FORWARD(IMediaSeeking, GetTimeFormat(f))
STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* f) FORWARD(IMediaSeeking, IsUsingTimeFormat(f))
STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* f) FORWARD_SET(IMediaSeeking, SetTimeFormat(f))
STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* d) FORWARD(IMediaSeeking, GetDuration(d))
STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* s) FORWARD(IMediaSeeking, GetStopPosition(s))
STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* c) FORWARD(IMediaSeeking, GetCurrentPosition(c))
STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* t, const GUID* tf, LONGLONG s, const GUID* sf)
    FORWARD(IMediaSeeking, ConvertTimeFormat(t, tf, s, sf))
STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* c, DWORD cf, LONGLONG* s, DWORD sf)
    FORWARD_SET(IMediaSeeking, SetPositions(c, cf, s, sf))
STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* c, LONGLONG* s) FORWARD(IMediaSeeking, GetPositions(c, s))
STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* e, LONGLONG* l) FORWARD(IMediaSeeking, GetAvailable(e, l))
STDMETHODIMP CPosPassThru::SetRate(double r) FORWARD_SET(IMediaSeeking, SetRate(r))
STDMETHODIMP CPosPassThru::GetRate(double* r) FORWARD(IMediaSeeking, GetRate(r))
STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* p) FORWARD(IMediaSeeking, GetPreroll(p))

STDMETHODIMP CPosPassThru::get_Duration(REFTIME* v) FORWARD(IMediaPosition, get_Duration(v))
STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME v) FORWARD_SET(IMediaPosition, put_CurrentPosition(v))
STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME* v) FORWARD(IMediaPosition, get_CurrentPosition(v))
STDMETHODIMP CPosPassThru::get_StopTime(REFTIME* v) FORWARD(IMediaPosition, get_StopTime(v))
STDMETHODIMP CPosPassThru::put_StopTime(REFTIME v) FORWARD_SET(IMediaPosition, put_StopTime(v))
STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME* v) FORWARD(IMediaPosition, get_PrerollTime(v))
STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME v) FORWARD_SET(IMediaPosition, put_PrerollTime(v))
STDMETHODIMP CPosPassThru::put_Rate(double v) FORWARD_SET(IMediaPosition, put_Rate(v))
STDMETHODIMP CPosPassThru::get_Rate(double* v) FORWARD(IMediaPosition, get_Rate(v))
STDMETHODIMP CPosPassThru::CanSeekForward(LONG* v) FORWARD(IMediaPosition, CanSeekForward(v))
STDMETHODIMP CPosPassThru::CanSeekBackward(LONG* v) FORWARD(IMediaPosition, CanSeekBackward(v))

#undef FORWARD_SET
#undef FORWARD

STDMETHODIMP CPosPassThru::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    // Zero says that there is no type information, in keeping with the E_NOTIMPL answers of the
    // three methods below.
    return S_OK;
}

STDMETHODIMP CPosPassThru::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    // The pointer is cleared even though the call fails, so a caller that releases it after
    // checking for null does no harm.
    return E_NOTIMPL;
}

// No name is resolved to a number, so late-bound callers get no further than this; the position
// methods are reached through IMediaPosition itself.
STDMETHODIMP CPosPassThru::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

// Leaves the result and exception arguments untouched.
STDMETHODIMP CPosPassThru::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}
