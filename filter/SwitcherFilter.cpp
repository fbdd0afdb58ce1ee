#include "filter/SwitcherFilter.h"
#include "filter/SwitcherInputPin.h"
#include "filter/SwitcherOutputPin.h"
#include "server/InstanceTable.h"

CUnknown* CSwitcherFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CSwitcherFilter* filter = new (std::nothrow) CSwitcherFilter(outer, phr);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

CSwitcherFilter::CSwitcherFilter(LPUNKNOWN outer, HRESULT* phr)
    : CTransInPlaceFilter(nullptr, outer, CLSID_NorvaneStreamSwitcher, phr)
{
    m_iInstanceSlot = RegisterInstance(static_cast<ISwitcherControl*>(this));
}

namespace {

void DeleteTags(CGenericList<CInfoTag>& tags)
{
    for (CInfoTag* tag : tags)
        delete tag;
    tags.RemoveAll();
}

}  // namespace

CSwitcherFilter::~CSwitcherFilter()
{
    // Out of the table first, so that no caller finds a filter that is being torn down.
    UnregisterInstance(m_iInstanceSlot);
    DeleteExtraInputs();
    DeleteTags(m_InfoTags);
    DeleteTags(m_StreamNames);
    DeleteTags(m_FileInfoTags);
    CoTaskMemFree(m_pwszSourcePath);
    // The kit deletes the first input and the output.
}

STDMETHODIMP CSwitcherFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_ISwitcherControl)
        return GetInterface(static_cast<ISwitcherControl*>(this), ppv);
    if (riid == IID_IAMStreamSelect)
        return GetInterface(static_cast<IAMStreamSelect*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (riid == IID_IAMMediaContent)
        return GetInterface(static_cast<IAMMediaContent*>(this), ppv);
    if (riid == IID_IPropertyBag)
        return GetInterface(static_cast<IPropertyBag*>(this), ppv);
    if (riid == IID_ISwitcherNoOp)
        return GetInterface(static_cast<ISwitcherNoOp*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CSwitcherFilter::GetPinCount()
{
    return m_nExtraInputs + 2;
}

CBasePin* CSwitcherFilter::GetPin(int n)
{
    if (!m_bInDiscovery && m_szSourcePath[0] == '\0' && DiscoverSource())
        LoadInfoTags();
    if (!m_pInput || !m_pOutput)
        CreateFirstPair();

    if (n < 0)
        return nullptr;
    if (n == 0)
        return m_pInput;
    if (n == 1)
        return m_pOutput;
    return GetExtraInput(n - 2);
}

void CSwitcherFilter::CreateFirstPair()
{
    HRESULT hr = S_OK;
    char name[TEXT_CHARS];
    WCHAR wideName[TEXT_CHARS];
    LCID lcid = NameTrack(m_iLastTrackIndex, name, wideName);

    CSwitcherInputPin* input = new (std::nothrow) CSwitcherInputPin(name, this, &hr, wideName, lcid);
    if (input && FAILED(hr)) {
        delete input;
        input = nullptr;
    }
    m_pFirstInput = input;
    m_pInput = input;
    m_pActiveInput.store(input);

    m_pOutput = new (std::nothrow) CSwitcherOutputPin(this, &hr);
    if (FAILED(hr) || !m_pInput || !m_pOutput) {
        delete m_pInput;
        delete m_pOutput;
        m_pInput = nullptr;
        m_pOutput = nullptr;
        m_pFirstInput = nullptr;
        m_pActiveInput.store(nullptr);
    }
    DeleteExtraInputs();
}

STDMETHODIMP CSwitcherFilter::FindPin(LPCWSTR id, IPin** ppPin)
{
    // Pins are found by their names, which are the track names and "Output".
    return CBaseFilter::FindPin(id, ppPin);
}

STDMETHODIMP CSwitcherFilter::GetClassID(CLSID* clsid)
{
    return CBaseFilter::GetClassID(clsid);
}

HRESULT CSwitcherFilter::CheckInputType(const CMediaType*)
{
    // The inputs admit their types themselves.
    return S_OK;
}

void CSwitcherFilter::DeleteExtraInputs()
{
    for (CSwitcherInputPin* pin : m_ExtraInputs) {
        ForgetTrack(pin);
        delete pin;
    }
    m_nExtraInputs = 0;
    m_ExtraInputs.RemoveAll();
}

int CSwitcherFilter::CountFreeInputs() const
{
    int free = 0;
    for (CSwitcherInputPin* pin : m_ExtraInputs)
        free += pin->IsConnected() ? 0 : 1;
    return free;
}

int CSwitcherFilter::CountConnectedInputs() const
{
    return m_nExtraInputs - CountFreeInputs();
}

CSwitcherInputPin* CSwitcherFilter::GetExtraInput(int position) const
{
    if (position < 0)
        return nullptr;
    if (position >= m_nExtraInputs)
        return m_ExtraInputs.GetTail();
    return m_ExtraInputs.Get(position);
}

CSwitcherInputPin* CSwitcherFilter::CreateExtraInput()
{
    m_iLastTrackIndex++;
    char name[TEXT_CHARS];
    WCHAR wideName[TEXT_CHARS];
    LCID lcid = NameTrack(m_iLastTrackIndex, name, wideName);
    HRESULT hr = S_OK;
    CSwitcherInputPin* pin = new (std::nothrow) CSwitcherInputPin(name, this, &hr, wideName, lcid);
    if (pin && FAILED(hr)) {
        delete pin;
        pin = nullptr;
    }
    return pin;
}

void CSwitcherFilter::OnInputConnected()
{
    if (CountFreeInputs() == 1 || m_nExtraInputs == MAX_EXTRA_INPUTS)
        return;
    CSwitcherInputPin* pin = CreateExtraInput();
    if (pin) {
        if (m_ExtraInputs.AddTail(pin)) {
            m_nExtraInputs++;
            IncrementPinVersion();
        } else {
            delete pin;
        }
    }
    if (m_szSourcePath[0] != '\0') {
        LONG track = GetDefaultTrackNumber();
        // A stored number below 1 names no track: the first track plays.
        m_pDefaultInput = InputOfTrack(track <= 1 ? 0 : track - 1);
        m_pActiveInput.store(m_pDefaultInput);
    }
}
