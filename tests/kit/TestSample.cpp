/*
 * Implements a reference-counted media sample whose data, times, flags and attached type are
 * copied from a SampleSpec by Create. QueryInterface and the getters call Look first, which runs
 * the test's hook once on the calling thread; a hook that blocks therefore holds the receiver in
 * the middle of its call. The setters change the sample's own state, and the last Release deletes
 * it.
 */
#include "tests/kit/TestSample.h"
#include <new>

namespace qxtest {

TestSample* TestSample::Create(const SampleSpec& spec)
{
    TestSample* sample = new (std::nothrow) TestSample();
    if (!sample)
        return nullptr;
    try {
        // Never an empty buffer: a pointer to the data must always exist.
        sample->m_buffer.assign(spec.bytes.begin(), spec.bytes.end());
        // With no bytes in the spec, the buffer holds one zero byte: GetSize gives 1 while
        // GetActualDataLength gives 0.
        if (sample->m_buffer.empty())
            sample->m_buffer.push_back(0);
        sample->m_actual = static_cast<long>(spec.bytes.size());
        sample->m_timeValid = true;
        sample->m_start = spec.start;
        sample->m_stop = spec.stop;
        sample->m_syncPoint = spec.syncPoint;
        sample->m_discontinuity = spec.discontinuity;
        sample->m_preroll = spec.preroll;
        if (spec.attach)
            sample->m_type.reset(new CMediaType(*spec.attach));
        sample->m_onFirstLook = spec.onFirstLook;
    } catch (const std::bad_alloc&) {
        // No reference has been handed out yet, so the half-built sample is deleted directly
        // rather than through Release.
        delete sample;
        return nullptr;
    }
    return sample;
}

void TestSample::Look()
{
    if (!m_onFirstLook)
        return;
    // The hook is moved out and the member cleared before the call, so a hook that itself reads
    // the sample does not start again. The explicit null is needed because a moved-from
    // std::function has an unspecified state.
    std::function<void()> hook = std::move(m_onFirstLook);
    m_onFirstLook = nullptr;
    hook();
}

STDMETHODIMP TestSample::QueryInterface(REFIID riid, void** ppv)
{
    Look();
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaSample) {
        *ppv = static_cast<IMediaSample*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TestSample::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) TestSample::Release()
{
    // The count is kept in a local, since the member is gone after delete.
    LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP TestSample::GetPointer(BYTE** buffer)
{
    Look();
    if (!buffer)
        return E_POINTER;
    *buffer = m_buffer.data();
    return S_OK;
}

STDMETHODIMP_(long) TestSample::GetSize()
{
    Look();
    return static_cast<long>(m_buffer.size());
}

STDMETHODIMP TestSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    Look();
    if (!start || !stop)
        return E_POINTER;
    // The outputs stay untouched when the sample has no times.
    if (!m_timeValid)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = m_start;
    *stop = m_stop;
    return S_OK;
}

STDMETHODIMP TestSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    // A null start removes the times, whatever stop holds.
    if (!start) {
        m_timeValid = false;
        return S_OK;
    }
    m_timeValid = true;
    m_start = *start;
    // Without a stop the sample lasts one unit of 100 ns: a start of 500 gives a stop of 501.
    m_stop = stop ? *stop : *start + 1;
    return S_OK;
}

STDMETHODIMP TestSample::IsSyncPoint()
{
    Look();
    return m_syncPoint ? S_OK : S_FALSE;
}

STDMETHODIMP TestSample::SetSyncPoint(BOOL value)
{
    m_syncPoint = value != FALSE;
    return S_OK;
}

STDMETHODIMP TestSample::IsPreroll()
{
    Look();
    return m_preroll ? S_OK : S_FALSE;
}

STDMETHODIMP TestSample::SetPreroll(BOOL value)
{
    m_preroll = value != FALSE;
    return S_OK;
}

STDMETHODIMP_(long) TestSample::GetActualDataLength()
{
    Look();
    return m_actual;
}

STDMETHODIMP TestSample::SetActualDataLength(long length)
{
    // The limit is the buffer size, inclusive: with 4 bytes, 4 is accepted and 5 is not. GetSize
    // calls Look, so this setter can also run the hook, unless a negative length ends the test
    // first.
    if (length < 0 || length > GetSize())
        return VFW_E_BUFFER_OVERFLOW;
    m_actual = length;
    return S_OK;
}

STDMETHODIMP TestSample::GetMediaType(AM_MEDIA_TYPE** type)
{
    Look();
    if (!type)
        return E_POINTER;
    *type = nullptr;
    // No attached type is a success with a null result. Otherwise the caller gets a copy of its
    // own and must free it with DeleteMediaType.
    if (!m_type)
        return S_FALSE;
    *type = CreateMediaType(m_type.get());
    return *type ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP TestSample::SetMediaType(AM_MEDIA_TYPE* type)
{
    if (!type) {
        m_type.reset();
        return S_OK;
    }
    CMediaType* copy = new (std::nothrow) CMediaType();
    if (!copy)
        return E_OUTOFMEMORY;
    // The new type is filled completely before it replaces the old one, so a failure leaves the
    // attached type as it was.
    HRESULT hr = copy->Set(*type);
    if (FAILED(hr)) {
        delete copy;
        return hr;
    }
    m_type.reset(copy);
    return S_OK;
}

STDMETHODIMP TestSample::IsDiscontinuity()
{
    Look();
    return m_discontinuity ? S_OK : S_FALSE;
}

STDMETHODIMP TestSample::SetDiscontinuity(BOOL value)
{
    m_discontinuity = value != FALSE;
    return S_OK;
}

STDMETHODIMP TestSample::GetMediaTime(LONGLONG* start, LONGLONG* stop)
{
    Look();
    if (!start || !stop)
        return E_POINTER;
    if (!m_mediaTimeValid)
        return VFW_E_MEDIA_TIME_NOT_SET;
    *start = m_mediaStart;
    *stop = m_mediaStop;
    return S_OK;
}

STDMETHODIMP TestSample::SetMediaTime(LONGLONG* start, LONGLONG* stop)
{
    // Either null pointer clears the media time, unlike SetTime, where a missing stop is filled
    // in.
    if (!start || !stop) {
        m_mediaTimeValid = false;
        return S_OK;
    }
    m_mediaTimeValid = true;
    m_mediaStart = *start;
    m_mediaStop = *stop;
    return S_OK;
}

}  // namespace qxtest
