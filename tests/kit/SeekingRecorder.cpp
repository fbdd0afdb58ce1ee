#include "tests/kit/SeekingRecorder.h"

namespace qxtest {

std::vector<SeekCall> SeekingRecorder::Calls() const
{
    CAutoLock lock(&m_lock);
    return m_calls;
}

STDMETHODIMP SeekingRecorder::GetCapabilities(DWORD* caps)
{
    if (!caps)
        return E_POINTER;
    *caps = kCaps;
    return S_OK;
}

STDMETHODIMP SeekingRecorder::CheckCapabilities(DWORD* caps)
{
    if (!caps)
        return E_POINTER;
    DWORD asked = *caps;
    *caps &= kCaps;
    if (*caps == asked)
        return S_OK;
    return *caps ? S_FALSE : E_FAIL;
}

STDMETHODIMP SeekingRecorder::IsFormatSupported(const GUID* format)
{
    if (!format)
        return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP SeekingRecorder::QueryPreferredFormat(GUID* format)
{
    return GetTimeFormat(format);
}

STDMETHODIMP SeekingRecorder::GetTimeFormat(GUID* format)
{
    if (!format)
        return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP SeekingRecorder::IsUsingTimeFormat(const GUID* format)
{
    if (!format)
        return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP SeekingRecorder::SetTimeFormat(const GUID* format)
{
    if (!format)
        return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

STDMETHODIMP SeekingRecorder::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    *duration = kDuration;
    return S_OK;
}

STDMETHODIMP SeekingRecorder::GetStopPosition(LONGLONG* stop)
{
    if (!stop)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    *stop = m_stop;
    return S_OK;
}

STDMETHODIMP SeekingRecorder::GetCurrentPosition(LONGLONG* current)
{
    if (!current)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    *current = m_current;
    return S_OK;
}

STDMETHODIMP SeekingRecorder::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                const GUID* sourceFormat)
{
    if (!target)
        return E_POINTER;
    bool targetOk = !targetFormat || *targetFormat == TIME_FORMAT_MEDIA_TIME;
    bool sourceOk = !sourceFormat || *sourceFormat == TIME_FORMAT_MEDIA_TIME;
    if (!targetOk || !sourceOk)
        return E_INVALIDARG;
    *target = source;
    return S_OK;
}

LONGLONG SeekingRecorder::Apply(LONGLONG now, const LONGLONG* value, DWORD flags)
{
    switch (flags & AM_SEEKING_PositioningBitsMask) {
    case AM_SEEKING_AbsolutePositioning:
        return *value;
    case AM_SEEKING_RelativePositioning:
    case AM_SEEKING_IncrementalPositioning:
        return now + *value;
    default:
        return now;
    }
}

STDMETHODIMP SeekingRecorder::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    bool movesCurrent = (currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning;
    bool movesStop = (stopFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning;
    if ((movesCurrent && !current) || (movesStop && !stop))
        return E_POINTER;
    {
        CAutoLock lock(&m_lock);
        SeekCall call;
        call.currentFlags = currentFlags;
        call.stopFlags = stopFlags;
        if (current) {
            call.hasCurrent = true;
            call.current = *current;
        }
        if (stop) {
            call.hasStop = true;
            call.stop = *stop;
        }
        m_calls.push_back(call);
        if (movesCurrent)
            m_current = Apply(m_current, current, currentFlags);
        if (movesStop)
            m_stop = Apply(m_stop, stop, stopFlags);
    }
    if (movesCurrent && m_onSeek)
        m_onSeek();
    return S_OK;
}

STDMETHODIMP SeekingRecorder::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    CAutoLock lock(&m_lock);
    if (current)
        *current = m_current;
    if (stop)
        *stop = m_stop;
    return S_OK;
}

STDMETHODIMP SeekingRecorder::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    if (earliest)
        *earliest = 0;
    if (latest)
        *latest = kDuration;
    return S_OK;
}

STDMETHODIMP SeekingRecorder::SetRate(double rate)
{
    if (rate <= 0.0)
        return E_INVALIDARG;
    CAutoLock lock(&m_lock);
    m_rate = rate;
    return S_OK;
}

STDMETHODIMP SeekingRecorder::GetRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    *rate = m_rate;
    return S_OK;
}

STDMETHODIMP SeekingRecorder::GetPreroll(LONGLONG* preroll)
{
    if (!preroll)
        return E_POINTER;
    *preroll = 0;
    return S_OK;
}

}  // namespace qxtest
