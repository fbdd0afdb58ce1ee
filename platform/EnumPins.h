#pragma once
#include "Unknown.h"
#include "DShow.h"

class CBaseFilter;

// Walks a filter's pins by index. It goes out of date when the filter's pin
// version changes, so that the graph enumerates again after a pin is added.
class CEnumPins : public IEnumPins {
public:
    CEnumPins(CBaseFilter* filter, const CEnumPins* copyOf);
    virtual ~CEnumPins();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;

private:
    bool OutOfSync() const;

    volatile LONG m_cRef = 1;
    CBaseFilter* m_pFilter;
    int m_iPosition = 0;
    LONG m_Version;
};
