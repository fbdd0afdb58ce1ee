/*
 * Carries one fixed buffer and the properties that travel with it: times, flags, data length,
 * stream id and an optional media type. The sample is reused, not destroyed, when its count
 * reaches zero: Release gives it to the allocator, Forget clears the properties, and Hand sets the
 * count to 1 for the next user. The flag word decides which stored values count, so the single
 * setters and SetProperties must keep it in step with the times and the type.
 */
#include "MediaSample.h"
#include "MediaType.h"
#include "MemAllocator.h"
#include <cstddef>
#include <cstring>

// The count stays 0 until the allocator hands the sample out, and the data length starts as the
// full buffer.
CMediaSample::CMediaSample(CMemAllocator* allocator, BYTE* buffer, LONG size)
    : m_pAllocator(allocator), m_pBuffer(buffer), m_cbBuffer(size), m_lActual(size)
{
}

CMediaSample::~CMediaSample()
{
    if (m_pMediaType)
        DeleteMediaType(m_pMediaType);
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaSample || riid == IID_IMediaSample2) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CMediaSample::Release()
{
    LONG left = InterlockedDecrement(&m_cRef);
    // After this call the sample may already be in another user's hands, so the return value comes
    // from the local count and no member is read again.
    if (left == 0)
        m_pAllocator->ReleaseBuffer(this);
    return static_cast<ULONG>(left > 0 ? left : 0);
}

// A sample handed out again starts as a fresh buffer.
void CMediaSample::Forget()
{
    m_lActual = m_cbBuffer;
    m_dwFlags = 0;
    m_dwTypeSpecificFlags = 0;
    m_dwStreamId = AM_STREAM_MEDIA;
    // The cleared flags already make these times invalid; zeroing them keeps old values out of
    // GetProperties, which copies them without looking at the flags.
    m_tStart = m_tStop = 0;
    m_bMediaTimeValid = false;
    if (m_pMediaType) {
        DeleteMediaType(m_pMediaType);
        m_pMediaType = nullptr;
    }
}

void CMediaSample::SetFlag(DWORD flag, BOOL on)
{
    if (on)
        m_dwFlags |= flag;
    else
        m_dwFlags &= ~flag;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** buffer)
{
    if (!buffer)
        return E_POINTER;
    *buffer = m_pBuffer;
    return S_OK;
}

STDMETHODIMP_(long) CMediaSample::GetSize()
{
    return m_cbBuffer;
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    if (!start || !stop)
        return E_POINTER;
    if (!(m_dwFlags & AM_SAMPLE_TIMEVALID))
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = m_tStart;
    if (m_dwFlags & AM_SAMPLE_STOPVALID) {
        *stop = m_tStop;
        return S_OK;
    }
    *stop = m_tStart + 1;
    return VFW_S_NO_STOP_TIME;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    // Both flags go first, so a null start removes the times, and a start without a stop does not
    // leave an older stop valid.
    m_dwFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
    if (!start)
        return S_OK;
    m_tStart = *start;
    m_dwFlags |= AM_SAMPLE_TIMEVALID;
    if (stop) {
        m_tStop = *stop;
        m_dwFlags |= AM_SAMPLE_STOPVALID;
    }
    return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint()
{
    return (m_dwFlags & AM_SAMPLE_SPLICEPOINT) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL value)
{
    SetFlag(AM_SAMPLE_SPLICEPOINT, value);
    return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll()
{
    return (m_dwFlags & AM_SAMPLE_PREROLL) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetPreroll(BOOL value)
{
    SetFlag(AM_SAMPLE_PREROLL, value);
    return S_OK;
}

STDMETHODIMP_(long) CMediaSample::GetActualDataLength()
{
    return m_lActual;
}

STDMETHODIMP CMediaSample::SetActualDataLength(long length)
{
    // Zero is a valid length, and so is the full buffer size; a refused length leaves the old one
    // in place.
    if (length < 0 || length > m_cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    m_lActual = length;
    return S_OK;
}

// The caller gets a copy of its own, freed with DeleteMediaType.
STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** type)
{
    if (!type)
        return E_POINTER;
    *type = nullptr;
    // S_FALSE is a success code meaning that the format has not changed with this sample.
    if (!(m_dwFlags & AM_SAMPLE_TYPECHANGED) || !m_pMediaType)
        return S_FALSE;
    *type = CreateMediaType(m_pMediaType);
    return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::ReplaceType(const AM_MEDIA_TYPE* type)
{
    AM_MEDIA_TYPE* copy = nullptr;
    if (type) {
        // The copy is made before the old type is freed, so running out of memory leaves the
        // sample as it was, and passing the sample's own type is harmless.
        copy = CreateMediaType(type);
        if (!copy)
            return E_OUTOFMEMORY;
    }
    if (m_pMediaType)
        DeleteMediaType(m_pMediaType);
    m_pMediaType = copy;
    // Pointer and flag change together; a null type clears both.
    SetFlag(AM_SAMPLE_TYPECHANGED, copy != nullptr);
    return S_OK;
}

// The sample keeps a copy; the caller's type stays the caller's.
STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* type)
{
    return ReplaceType(type);
}

STDMETHODIMP CMediaSample::IsDiscontinuity()
{
    return (m_dwFlags & AM_SAMPLE_DATADISCONTINUITY) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL value)
{
    SetFlag(AM_SAMPLE_DATADISCONTINUITY, value);
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* stop)
{
    if (!start || !stop)
        return E_POINTER;
    if (!m_bMediaTimeValid)
        return VFW_E_MEDIA_TIME_NOT_SET;
    *start = m_llMediaStart;
    *stop = m_llMediaStop;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* stop)
{
    // A null start withdraws the media time, whatever stop is. Setting one needs both values,
    // since a single flag covers the pair.
    if (!start) {
        m_bMediaTimeValid = false;
        return S_OK;
    }
    if (!stop)
        return E_POINTER;
    m_llMediaStart = *start;
    m_llMediaStop = *stop;
    m_bMediaTimeValid = true;
    return S_OK;
}

// The type pointer handed out stays the sample's: valid while the caller
// holds the sample, never freed by the caller.
STDMETHODIMP CMediaSample::GetProperties(DWORD size, BYTE* properties)
{
    if (size && !properties)
        return E_POINTER;
    AM_SAMPLE2_PROPERTIES all = {};
    // Tells the caller how many bytes were filled in: a smaller buffer gets the leading part of
    // the structure, a larger one no more than the whole.
    all.cbData = size < sizeof(all) ? size : sizeof(all);
    all.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    all.dwSampleFlags = m_dwFlags;
    all.lActual = m_lActual;
    all.tStart = m_tStart;
    all.tStop = m_tStop;
    all.dwStreamId = m_dwStreamId;
    all.pMediaType = (m_dwFlags & AM_SAMPLE_TYPECHANGED) ? m_pMediaType : nullptr;
    all.pbBuffer = m_pBuffer;
    all.cbBuffer = m_cbBuffer;
    if (all.cbData)
        memcpy(properties, &all, all.cbData);
    return S_OK;
}

// A prefix of the structure sets only what it covers. The buffer is the
// allocator's: it may be named again but never moved or resized.
STDMETHODIMP CMediaSample::SetProperties(DWORD size, const BYTE* properties)
{
    if (size && !properties)
        return E_POINTER;
    AM_SAMPLE2_PROPERTIES in = {};
    // Starting from the current values is what lets a short structure work: with a size of 16 the
    // caller replaces the two flag words and the data length, while times, stream id, type and
    // buffer keep what is read here.
    GetProperties(sizeof(in), reinterpret_cast<BYTE*>(&in));
    size = size < sizeof(in) ? size : sizeof(in);
    if (size)
        memcpy(&in, properties, size);
    // A null pointer here, or a zero size below, passes as no change.
    if (in.pbBuffer != m_pBuffer && in.pbBuffer)
        return E_INVALIDARG;
    if (in.cbBuffer != m_cbBuffer && in.cbBuffer)
        return E_INVALIDARG;
    if (in.lActual < 0 || in.lActual > m_cbBuffer)
        return E_INVALIDARG;
    bool typed = (in.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && in.pMediaType;
    // When the caller hands back the sample's own type pointer with the flag set, the stored copy
    // is kept. Otherwise it is replaced, or dropped if the flag or the pointer is missing.
    if (in.pMediaType != m_pMediaType || !typed) {
        HRESULT hr = ReplaceType(typed ? in.pMediaType : nullptr);
        if (FAILED(hr))
            return hr;
    }
    // Everything that can fail lies above, so a refused call changes nothing in the sample.
    m_dwTypeSpecificFlags = in.dwTypeSpecificFlags;
    // The type flag follows what is really stored: a caller who sets it without giving a type does
    // not get it.
    m_dwFlags = (in.dwSampleFlags & ~AM_SAMPLE_TYPECHANGED) | (typed ? AM_SAMPLE_TYPECHANGED : 0);
    m_lActual = in.lActual;
    m_tStart = in.tStart;
    m_tStop = in.tStop;
    m_dwStreamId = in.dwStreamId;
    return S_OK;
}
