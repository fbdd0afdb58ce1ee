/*
 * Walks a filter's pins by index and hands each out with a reference of its own. The filter's pin
 * version, stored at creation, guards the index: Next, Skip and Clone fail once it differs, and
 * Reset brings the enumerator back in step from the first pin. The filter is kept referenced until
 * the enumerator is destroyed.
 */
#include "EnumPins.h"
#include "BaseFilter.h"
#include "BasePin.h"
#include <new>

CEnumPins::CEnumPins(CBaseFilter* filter, const CEnumPins* copyOf)
    : m_pFilter(filter), m_Version(filter->GetPinVersion())
{
    if (copyOf) {
        m_iPosition = copyOf->m_iPosition;
        // Replaces the current version set above, so a clone shares its source's age as well as
        // its position.
        m_Version = copyOf->m_Version;
    }
    m_pFilter->AddRef();
}

CEnumPins::~CEnumPins()
{
    m_pFilter->Release();
}

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IEnumPins || riid == IID_IUnknown) {
        *ppv = static_cast<IEnumPins*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CEnumPins::Release()
{
    LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

bool CEnumPins::OutOfSync() const
{
    return m_Version != m_pFilter->GetPinVersion();
}

STDMETHODIMP CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched)
{
    if (!pins)
        return E_POINTER;
    if (fetched)
        *fetched = 0;
    else if (count > 1)
        return E_INVALIDARG;
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG got = 0;
    int total = m_pFilter->GetPinCount();
    while (got < count && m_iPosition < total) {
        // The index moves past a null pin too, which is left out of the count; the loop goes on to
        // fill the request from later pins.
        CBasePin* pin = m_pFilter->GetPin(m_iPosition++);
        if (!pin)
            continue;
        // This reference belongs to the caller, who must release the pin.
        pin->AddRef();
        pins[got++] = pin;
    }
    if (fetched)
        *fetched = got;
    return got == count ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG count)
{
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    int total = m_pFilter->GetPinCount();
    // A skip past the end stops at the end: with three pins and position 2, Skip(2) finds one
    // left, sets the position to 3 and returns S_FALSE.
    if (static_cast<ULONG>(total - m_iPosition) < count) {
        m_iPosition = total;
        return S_FALSE;
    }
    m_iPosition += static_cast<int>(count);
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset()
{
    // Taking the current version is what makes the other calls work again after a pin change.
    m_Version = m_pFilter->GetPinVersion();
    m_iPosition = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    if (OutOfSync()) {
        *ppEnum = nullptr;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    *ppEnum = new (std::nothrow) CEnumPins(m_pFilter, this);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}
