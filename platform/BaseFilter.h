#pragma once
#include "CritSec.h"
#include "Unknown.h"
#include "DShow.h"
#include <atomic>

class CBasePin;
struct AMOVIESETUP_FILTER_REC;
typedef AMOVIESETUP_FILTER_REC AMOVIESETUP_FILTER;

// IBaseFilter over a set of pins that a derived class provides by index.
// The graph pointer is borrowed: the graph owns its filters, not the reverse.
class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    CBaseFilter(LPCWSTR name, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    virtual HRESULT StreamTime(REFERENCE_TIME& now);
    virtual LONG GetPinVersion();
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

    // IPersist
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* info) override;
    // IAMovieSetup: registration comes from the module's class table instead.
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;

    bool IsStopped() const { return m_State == State_Stopped; }
    bool IsActive() const { return m_State != State_Stopped; }
    FILTER_STATE State() const { return m_State; }
    IFilterGraph* Graph() const { return m_pGraph; }
    CCritSec* FilterLock() const { return m_pLock; }
    void IncrementPinVersion();
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);

protected:
    std::atomic<FILTER_STATE> m_State{State_Stopped};  // read by streaming threads
    IReferenceClock* m_pClock = nullptr;
    REFERENCE_TIME m_tStart = 0;
    CLSID m_clsid;
    CCritSec* m_pLock;
    WCHAR* m_pName = nullptr;
    // Guards the name and graph pointer that QueryFilterInfo copies; taken
    // after the filter lock, never held while calling out.
    CCritSec m_csInfo;
    IFilterGraph* m_pGraph = nullptr;
    IMediaEventSink* m_pSink = nullptr;
    volatile LONG m_PinVersion = 1;
};
