/*
 * Runs a DirectShow filter with one output and a growing set of inputs. GetPin starts source
 * discovery and makes the first input together with the output; when inputs connect,
 * OnInputConnected adds a spare one and passes the default track's input to the gate. The output
 * is pin 1, so the extra input at position p is pin p + 2 but stands at p + 1 in the input list.
 */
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

// The pins are made at the first GetPin, where their failure shows.
CSwitcherFilter::CSwitcherFilter(LPUNKNOWN outer, HRESULT*)
    : CMultiInputCopyFilter(nullptr, outer, CLSID_NorvaneStreamSwitcher),
      m_Gate(&m_csFilter, &m_csControl),
      m_Catalogue(this)
{
    // The slot is kept so that the destructor can give up the same entry.
    m_iInstanceSlot = RegisterInstance(static_cast<ISwitcherControl*>(this));
}

CSwitcherFilter::~CSwitcherFilter()
{
    // Out of the table first, so that no caller finds a filter that is being torn down.
    UnregisterInstance(m_iInstanceSlot);
    // The catalogue frees its own; the kit deletes the pins.
}

STDMETHODIMP CSwitcherFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // Each interface has its own address within the object, so the cast must name exactly the one
    // asked for.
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
    return CMultiInputCopyFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CSwitcherFilter::GetPinCount()
{
    // The first input and the output count even before GetPin has made them.
    return m_nExtraInputs + 2;
}

CBasePin* CSwitcherFilter::GetPin(int n)
{
    // InDiscovery keeps a GetPin made during discovery from starting another. This comes before
    // the pair is made because the first input gets its name from the catalogue.
    if (!m_Catalogue.InDiscovery() && !m_Catalogue.SourceKnown() && m_Catalogue.DiscoverSource())
        m_Catalogue.LoadInfoTags();
    if (!m_pFirstInput || !Output())
        CreateFirstPair();

    if (n < 0)
        return nullptr;
    if (n == 0)
        return m_pFirstInput;
    if (n == 1)
        return Output();
    return GetExtraInput(n - 2);
}

void CSwitcherFilter::CreateFirstPair()
{
    CAutoLock lock(&m_csFilter);
    CSwitcherInputPin* input = CreateInput(m_iLastTrackIndex);
    HRESULT hr = S_OK;
    CSwitcherOutputPin* output = new (std::nothrow) CSwitcherOutputPin(this, &hr);
    // Neither pin is stored until both exist and the input is added, so a failure leaves nothing
    // half made and a later GetPin tries again. A thread that waited at the lock while another
    // made the pair finds InputCount() at 1 and drops its own.
    if (FAILED(hr) || !input || !output || InputCount() != 0 || !AddInput(input)) {
        delete input;
        delete output;
        return;
    }
    m_pFirstInput = input;
    SetOutput(output);
    m_Gate.SetActive(input);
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

int CSwitcherFilter::CountFreeInputs() const
{
    int free = 0;
    // Starts at 1 to leave out the first input, so with it alone the result is 0.
    for (int i = 1; i < InputCount(); i++)
        free += Input(i)->IsConnected() ? 0 : 1;
    return free;
}

int CSwitcherFilter::CountConnectedInputs() const
{
    // Relies on m_nExtraInputs being the input count less the first, which OnInputConnected keeps
    // by raising it only after AddInput succeeds.
    return m_nExtraInputs - CountFreeInputs();
}

CSwitcherInputPin* CSwitcherFilter::GetExtraInput(int position) const
{
    if (position < 0)
        return nullptr;
    // A position past the end gives the last extra input, which InputOfTrack relies on.
    if (position >= m_nExtraInputs)
        return m_nExtraInputs > 0 ? static_cast<CSwitcherInputPin*>(LastInput()) : nullptr;
    return static_cast<CSwitcherInputPin*>(Input(position + 1));
}

CSwitcherInputPin* CSwitcherFilter::CreateExtraInput()
{
    // The first input used the counter as it stood, so it is raised before use here.
    return CreateInput(++m_iLastTrackIndex);
}

// Named for its track when it is made; null when it cannot be made.
CSwitcherInputPin* CSwitcherFilter::CreateInput(int trackIndex)
{
    char name[TEXT_CHARS];
    WCHAR wideName[TEXT_CHARS];
    LCID lcid = m_Catalogue.NameTrack(trackIndex, name, wideName);
    HRESULT hr = S_OK;
    CSwitcherInputPin* pin = new (std::nothrow) CSwitcherInputPin(name, this, &hr, wideName, lcid);
    // A constructor reports failure through hr and still leaves an object; deleting it here lets
    // callers test for null alone.
    if (pin && FAILED(hr)) {
        delete pin;
        pin = nullptr;
    }
    return pin;
}

void CSwitcherFilter::OnInputConnected()
{
    ASSERT_HELD(&m_csFilter);
    // One free extra input is enough for the next connection. Once the first input connects with
    // no extras there are 0 free, so one is made. Returning here leaves the default input
    // unchanged.
    if (CountFreeInputs() == 1 || m_nExtraInputs == MAX_EXTRA_INPUTS)
        return;
    CSwitcherInputPin* pin = CreateExtraInput();
    if (pin) {
        if (AddInput(pin)) {
            m_nExtraInputs++;
            // Tells pin enumerators that their list is stale, after the count is raised so that a
            // fresh one includes the new pin.
            IncrementPinVersion();
        } else {
            delete pin;
        }
    }
    if (m_Catalogue.SourceKnown()) {
        // Track numbers start at 1 and indices at 0, so a stored 3 asks for index 2.
        LONG track = m_Catalogue.GetDefaultTrackNumber();
        // A stored number below 1 names no track: the first track plays.
        m_pDefaultInput = InputOfTrack(track <= 1 ? 0 : track - 1);
        m_Gate.SetActive(m_pDefaultInput);
    }
}

CSwitcherInputPin* CSwitcherFilter::InputOfTrack(int index) const
{
    if (index < 0)
        return nullptr;
    // The first input counts as a track while it is not connected, as the count has it.
    if (m_pFirstInput && m_pFirstInput->m_iTrackNumber == 0) {
        if (index == 0)
            return m_pFirstInput;
        // The first input took index 0, so index 2 becomes 1 in the catalogue's order.
        --index;
    }
    if (index < m_Catalogue.TracksInOrder())
        return m_Catalogue.TrackInOrder(index);
    // For an index beyond the known tracks: this position is one past the last, so GetExtraInput
    // gives the last extra input, or null when there is none.
    return GetExtraInput(m_nExtraInputs);
}
