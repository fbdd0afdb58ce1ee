/*
 * Declares the COM enumerator over a pin's media types, a counted object that keeps a position and
 * the pin version it was taken at.
 */
#pragma once
#include "DShow.h"

class CBasePin;

// Lists the types a pin proposes through its GetMediaType(position).
class CEnumMediaTypes : public IEnumMediaTypes {
public:
    CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* copyOf);
    virtual ~CEnumMediaTypes();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

private:
    // Starts at 1: the creator owns the first reference.
    volatile LONG m_cRef = 1;
    // Referenced from constructor to destructor.
    CBasePin* m_pPin;
    int m_iPosition = 0;
    LONG m_Version;
};
