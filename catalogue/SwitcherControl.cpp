#include "filter/SwitcherFilter.h"
#include "filter/SwitcherInputPin.h"

namespace {

// The group IAMStreamSelect::Info reports for connected audio tracks: the first
// 32 bits of MEDIATYPE_Audio, "auds".
const DWORD AUDIO_GROUP = 0x73647561;

// The input of track index i (0-based); none outside the tracks, and the free
// input at the end of the list is not a track.
CSwitcherInputPin* TrackInput(const CSwitcherFilter& filter, LONG index)
{
    if (index < 0 || index >= filter.ExtraInputCount())
        return nullptr;
    return filter.InputOfTrack(index);
}

// The first entry that is not an audio track, or the enabled one: walks the
// entries as a player would, so subtitle streams end the walk.
LONG FindActiveEntry(IAMStreamSelect* select, DWORD count)
{
    LONG i = 0;
    for (; i < static_cast<LONG>(count); i++) {
        DWORD flags = 0;
        DWORD group = 0;
        select->Info(i, nullptr, &flags, nullptr, &group, nullptr, nullptr, nullptr);
        if (group != AUDIO_GROUP || (flags & AMSTREAMSELECTINFO_ENABLED))
            break;
    }
    return i;
}

}  // namespace

STDMETHODIMP CSwitcherFilter::NextTrack()
{
    // Held across the switch, so that other locked control calls wait for it.
    ASSERT_MAY_TAKE_SWITCH_LOCK(this);
    CAutoLock lock(&m_csControl);
    IAMStreamSelect* select = this;
    DWORD count = 0;
    select->Count(&count);
    LONG active = FindActiveEntry(select, count);
    DWORD group = 0;
    select->Info(active + 1, nullptr, nullptr, nullptr, &group, nullptr, nullptr, nullptr);
    return select->Enable(group == AUDIO_GROUP ? active + 1 : 0, AMSTREAMSELECTENABLE_ENABLE);
}

STDMETHODIMP CSwitcherFilter::SelectTrack(LONG index)
{
    IAMStreamSelect* select = this;
    DWORD count = 0;
    select->Count(&count);
    return select->Enable(index, AMSTREAMSELECTENABLE_ENABLE);
}

STDMETHODIMP CSwitcherFilter::GetTrackName(LONG index, char* name)
{
    if (!name)
        return E_POINTER;
    ASSERT_MAY_TAKE_SWITCH_LOCK(this);
    CAutoLock lock(&m_csControl);
    CSwitcherInputPin* pin = TrackInput(*this, index);
    if (!pin)
        return S_FALSE;
    lstrcpynA(name, pin->m_szTrackName, TEXT_CHARS);
    return S_OK;
}

STDMETHODIMP CSwitcherFilter::SetTrackName(LONG index, const char* name)
{
    // Refused rather than taken for an empty name: a null text is a caller's slip.
    if (!name)
        return E_POINTER;
    ASSERT_MAY_TAKE_SWITCH_LOCK(this);
    CAutoLock lock(&m_csControl);
    CSwitcherInputPin* pin = TrackInput(*this, index);
    if (!pin)
        return S_FALSE;
    // Longer texts are cut to the 259 characters a track name holds.
    pin->SetTrackName(name);
    m_Catalogue.MarkTracksChanged();
    return S_OK;
}

STDMETHODIMP CSwitcherFilter::GetTrackLCID(LONG index, LCID* lcid)
{
    if (!lcid)
        return E_POINTER;
    CSwitcherInputPin* pin = TrackInput(*this, index);
    if (!pin)
        return S_FALSE;
    *lcid = pin->m_lcid;
    return S_OK;
}

STDMETHODIMP CSwitcherFilter::SetTrackLCID(LONG index, LCID lcid)
{
    CSwitcherInputPin* pin = TrackInput(*this, index);
    if (!pin)
        return S_FALSE;
    pin->m_lcid = lcid;
    m_Catalogue.MarkTracksChanged();
    return S_OK;
}

STDMETHODIMP CSwitcherFilter::GetDefaultTrack(LONG* number)
{
    if (number)
        *number = m_Catalogue.GetDefaultTrackNumber();
    return S_OK;
}

STDMETHODIMP CSwitcherFilter::SetDefaultTrack(LONG number)
{
    // Stored as given; the next connection decides which input it names.
    m_Catalogue.StoreDefaultTrack(number);
    return S_OK;
}

STDMETHODIMP_(LONG) CSwitcherFilter::GetActiveTrack()
{
    ASSERT_MAY_TAKE_SWITCH_LOCK(this);
    CAutoLock lock(&m_csControl);
    IAMStreamSelect* select = this;
    DWORD count = 0;
    select->Count(&count);
    return FindActiveEntry(select, count);
}

STDMETHODIMP CSwitcherFilter::GetSourceProperty(WCHAR* name, BSTR* value)
{
    if (!name)
        return E_POINTER;
    ASSERT_MAY_TAKE_SWITCH_LOCK(this);
    CAutoLock lock(&m_csControl);
    return m_Catalogue.FindInfoTag(name, value);
}

STDMETHODIMP CSwitcherFilter::GetSourceFileName(LPCWSTR* path)
{
    if (!path || !m_Catalogue.SourceKnown() || !m_Catalogue.SourcePath())
        return VFW_E_NOT_FOUND;
    // The filter's own string: valid while the filter lives, never freed by the caller.
    *path = m_Catalogue.SourcePath();
    return S_OK;
}
