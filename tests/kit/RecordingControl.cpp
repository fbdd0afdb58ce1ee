#include "tests/kit/RecordingControl.h"
#include <cstring>

namespace qxtest {

ComRef<RecordingControl> RecordingControl::Create(std::vector<FakeTrack> tracks, LONG defaultNumber, LONG active)
{
    return ComRef<RecordingControl>::Adopt(new RecordingControl(std::move(tracks), defaultNumber, active));
}

RecordingControl::RecordingControl(std::vector<FakeTrack> tracks, LONG defaultNumber, LONG active)
    : m_tracks(std::move(tracks)), m_defaultNumber(defaultNumber), m_active(active)
{
}

std::vector<std::string> RecordingControl::Calls() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

std::vector<std::string> RecordingControl::SetterCalls() const
{
    std::vector<std::string> setters;
    for (const std::string& call : Calls()) {
        if (call.compare(0, 3, "Set") == 0)
            setters.push_back(call);
    }
    return setters;
}

void RecordingControl::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.clear();
}

LONG RecordingControl::Active() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_active;
}

void RecordingControl::Record(std::string call)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back(std::move(call));
}

STDMETHODIMP RecordingControl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(this);
    } else if (riid == IID_ISwitcherControl) {
        if (m_refusal != S_OK)
            return m_refusal;
        *ppv = static_cast<ISwitcherControl*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) RecordingControl::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) RecordingControl::Release()
{
    LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP RecordingControl::NextTrack()
{
    Record("NextTrack()");
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_tracks.empty())
        return E_INVALIDARG;
    m_active = (m_active + 1) % static_cast<LONG>(m_tracks.size());
    return S_OK;
}

STDMETHODIMP RecordingControl::SelectTrack(LONG index)
{
    Record("SelectTrack(" + std::to_string(index) + ")");
    std::lock_guard<std::mutex> lock(m_lock);
    if (!IsTrack(index))
        return E_INVALIDARG;
    m_active = index;
    return S_OK;
}

STDMETHODIMP RecordingControl::GetTrackName(LONG index, char* name)
{
    if (!name)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!IsTrack(index))
        return S_FALSE;
    const std::string& text = m_tracks[static_cast<size_t>(index)].name;
    size_t length = text.size() < 259 ? text.size() : 259;
    memcpy(name, text.data(), length);
    name[length] = '\0';
    return S_OK;
}

STDMETHODIMP RecordingControl::SetTrackName(LONG index, const char* name)
{
    Record("SetTrackName(" + std::to_string(index) + ", " + (name ? name : "(null)") + ")");
    std::lock_guard<std::mutex> lock(m_lock);
    if (!IsTrack(index))
        return S_FALSE;
    m_tracks[static_cast<size_t>(index)].name = name ? name : "";
    return S_OK;
}

STDMETHODIMP RecordingControl::GetTrackLCID(LONG index, LCID* lcid)
{
    if (!lcid)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!IsTrack(index))
        return S_FALSE;
    *lcid = m_tracks[static_cast<size_t>(index)].lcid;
    return S_OK;
}

STDMETHODIMP RecordingControl::SetTrackLCID(LONG index, LCID lcid)
{
    Record("SetTrackLCID(" + std::to_string(index) + ", " + std::to_string(lcid) + ")");
    std::lock_guard<std::mutex> lock(m_lock);
    if (!IsTrack(index))
        return S_FALSE;
    m_tracks[static_cast<size_t>(index)].lcid = lcid;
    return S_OK;
}

STDMETHODIMP RecordingControl::GetDefaultTrack(LONG* number)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (number)
        *number = m_defaultNumber;
    return S_OK;
}

STDMETHODIMP RecordingControl::SetDefaultTrack(LONG number)
{
    Record("SetDefaultTrack(" + std::to_string(number) + ")");
    std::lock_guard<std::mutex> lock(m_lock);
    m_defaultNumber = number;
    return S_OK;
}

STDMETHODIMP_(LONG) RecordingControl::GetActiveTrack()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_active;
}

// The page never asks for tags or the source.
STDMETHODIMP RecordingControl::GetSourceProperty(WCHAR*, BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::GetSourceFileName(LPCWSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_AuthorName(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_Title(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_Rating(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_Description(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_Copyright(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_BaseURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_LogoURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_LogoIconURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_WatermarkURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_MoreInfoURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_MoreInfoBannerImage(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_MoreInfoBannerURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP RecordingControl::get_MoreInfoText(BSTR*) { return E_NOTIMPL; }

}  // namespace qxtest
