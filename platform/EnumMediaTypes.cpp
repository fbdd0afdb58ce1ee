/*
 * Hands out a pin's media types one position at a time, asking the pin for each as it is needed
 * instead of keeping a list. The version number taken from the pin ties the position to one state
 * of its types: when the pin's number moves on, Next refuses until Reset takes the new one. The
 * enumerator holds a reference on the pin for its whole life.
 */
#include "EnumMediaTypes.h"
#include "BasePin.h"
#include <new>

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* copyOf)
    : m_pPin(pin), m_Version(pin->GetMediaTypeVersion())
{
    if (copyOf) {
        m_iPosition = copyOf->m_iPosition;
        // A clone of an outdated enumerator stays outdated, because its position belongs to the
        // old list.
        m_Version = copyOf->m_Version;
    }
    m_pPin->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes()
{
    m_pPin->Release();
}

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IEnumMediaTypes || riid == IID_IUnknown) {
        *ppv = static_cast<IEnumMediaTypes*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release()
{
    LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched)
{
    if (!types)
        return E_POINTER;
    // Without fetched the caller could not learn of a partial result, so it may be null only for a
    // count of 0 or 1.
    if (fetched)
        *fetched = 0;
    else if (count > 1)
        return E_INVALIDARG;
    if (m_Version != m_pPin->GetMediaTypeVersion())
        return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG got = 0;
    while (got < count) {
        CMediaType mt;
        if (m_pPin->GetMediaType(m_iPosition, &mt) != S_OK)
            break;
        AM_MEDIA_TYPE* copy = CreateMediaType(&mt);
        if (!copy)
            break;
        // Moves on only after the copy succeeded, so a type lost to low memory is offered again by
        // the next call.
        m_iPosition++;
        types[got++] = copy;
    }
    if (fetched)
        *fetched = got;
    // With three types, Next(2) gives two and S_OK; a second Next(2) gives one and S_FALSE.
    return got == count ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG count)
{
    while (count > 0) {
        CMediaType mt;
        if (m_pPin->GetMediaType(m_iPosition, &mt) != S_OK)
            return S_FALSE;
        m_iPosition++;
        count--;
    }
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset()
{
    m_iPosition = 0;
    m_Version = m_pPin->GetMediaTypeVersion();
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumMediaTypes(m_pPin, this);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}
