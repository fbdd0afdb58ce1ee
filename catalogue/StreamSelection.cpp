#include "filter/SwitcherFilter.h"
#include "filter/SwitcherInputPin.h"
#include "catalogue/LanguageLookup.h"

namespace {

const WCHAR SUBTITLE_FILTER_NAME[] = L"DirectVobSub (auto-loading version)";
const WCHAR MUTE_NAME[] = L"Mute";

// The subtitle filter of the switcher's graph, looked up afresh at every call:
// it may come and go while the switcher lives.
class CSubtitleFilter {
public:
    explicit CSubtitleFilter(IFilterGraph* graph)
    {
        if (!graph)
            return;
        IBaseFilter* filter = nullptr;
        if (FAILED(graph->FindFilterByName(SUBTITLE_FILTER_NAME, &filter)) || !filter)
            return;
        m_bPresent = true;
        if (FAILED(filter->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(&m_pSelect))))
            m_pSelect = nullptr;
        filter->Release();
    }
    ~CSubtitleFilter()
    {
        if (m_pSelect)
            m_pSelect->Release();
    }
    CSubtitleFilter(const CSubtitleFilter&) = delete;
    CSubtitleFilter& operator=(const CSubtitleFilter&) = delete;

    // A filter of that name, whether or not it offers stream selection.
    bool Present() const { return m_bPresent; }
    IAMStreamSelect* Select() const { return m_pSelect; }

private:
    bool m_bPresent = false;
    IAMStreamSelect* m_pSelect = nullptr;
};

WCHAR* TaskCopy(LPCWSTR text)
{
    if (!text)
        text = L"";
    size_t bytes = (lstrlenW(text) + 1) * sizeof(WCHAR);
    WCHAR* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
    if (copy)
        CopyMemory(copy, text, bytes);
    return copy;
}

}  // namespace

STDMETHODIMP CSwitcherFilter::Count(DWORD* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    CSubtitleFilter subtitles(m_pGraph);
    if (subtitles.Select()) {
        DWORD streams = 0;
        if (SUCCEEDED(subtitles.Select()->Count(&streams)))
            *count = streams;
    }
    // The first input always counts, connected or not.
    *count += CountConnectedInputs() + 1;
    m_Catalogue.SetReportedStreams(static_cast<LONG>(*count));
    return S_OK;
}

STDMETHODIMP CSwitcherFilter::Info(LONG index, AM_MEDIA_TYPE** mediaType, DWORD* flags, LCID* lcid, DWORD* group,
                                   WCHAR** name, IUnknown** object, IUnknown** unk)
{
    // One index past the count is accepted: without subtitles it is the mute entry.
    if (index < 0 || index > m_Catalogue.ReportedStreams())
        return S_FALSE;
    const LONG ownLast = CountConnectedInputs();
    if (index > ownLast) {
        CSubtitleFilter subtitles(m_pGraph);
        if (subtitles.Select())
            return subtitles.Select()->Info(index - ownLast - 1, mediaType, flags, lcid, group, name, object, unk);
        // A filter of that name without stream selection has no entries to describe.
        if (subtitles.Present())
            return S_FALSE;
    }
    CSwitcherInputPin* pin = InputOfTrack(index);
    if (!pin)
        return S_FALSE;
    const bool isMute = pin == MuteInput();

    // Allocations first, so that a failure leaves every output as it was.
    AM_MEDIA_TYPE* type = nullptr;
    if (mediaType) {
        CMediaType empty;
        const CSwitcherInputPin* typed = pin->IsConnected() ? pin : m_pFirstInput;
        type = CreateMediaType(typed && typed->IsConnected() ? &typed->CurrentMediaType() : &empty);
        if (!type)
            return E_OUTOFMEMORY;
    }
    WCHAR* copy = nullptr;
    if (name) {
        copy = isMute ? TaskCopy(MUTE_NAME) : pin->TaskCopyOfName();
        if (!copy) {
            DeleteMediaType(type);
            return E_OUTOFMEMORY;
        }
    }

    if (mediaType)
        *mediaType = type;
    if (name)
        *name = copy;
    if (flags)
        *flags = pin == m_Gate.Active() ? AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE : 0;
    if (lcid) {
        // A track without a language gets the one its name spells, once.
        if (pin->m_lcid == 0 && !isMute)
            pin->m_lcid = LanguageToLcid(pin->m_szTrackName);
        *lcid = pin->m_lcid;
    }
    if (group)
        *group = pin->IsConnected() ? pin->CurrentMediaType().majortype.Data1 : 0;
    if (object)
        *object = nullptr;
    if (unk)
        *unk = nullptr;
    return S_OK;
}

STDMETHODIMP CSwitcherFilter::Enable(LONG index, DWORD flags)
{
    // Every switch comes here, from every caller; one at a time, so that two
    // at once do not interleave their stop, seek and run. A switch from a
    // streaming thread, or under the filter lock, would wait for itself.
    ASSERT_MAY_TAKE_SWITCH_LOCK(this);
    CAutoLock lock(&m_csControl);
    if (index < 0 || index > m_Catalogue.ReportedStreams())
        return E_INVALIDARG;
    const LONG ownLast = CountConnectedInputs();
    if (index > ownLast) {
        CSubtitleFilter subtitles(m_pGraph);
        if (subtitles.Select())
            return subtitles.Select()->Enable(index - ownLast - 1, flags);
        if (subtitles.Present())
            return E_INVALIDARG;
    }
    if (!m_Gate.StreamingStarted() || !m_Gate.Active())
        return E_INVALIDARG;
    if (flags == 0)
        return E_NOTIMPL;  // an entry cannot be switched off, only another one on

    CSwitcherInputPin* target = nullptr;
    if (flags & AMSTREAMSELECTENABLE_ENABLE) {
        target = InputOfTrack(index);
        if (!target)
            return E_INVALIDARG;
        if (target == m_Gate.Active())
            return S_OK;
    }
    if (flags & AMSTREAMSELECTENABLE_ENABLEALL)
        return E_NOTIMPL;

    return SwitchTrack(target);
}
