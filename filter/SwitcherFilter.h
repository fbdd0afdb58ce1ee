#pragma once
#include "catalogue/TrackCatalogue.h"
#include "include/ISwitcherControl.h"
#include "include/ISwitcherNoOp.h"
#include "platform/BaseDispatch.h"
#include "platform/GenericList.h"
#include <qnetwork.h>
#include "filter/SampleGate.h"
#include "platform/MultiInputCopyFilter.h"
#include "server/InstanceTable.h"
#include <atomic>

class CSwitcherInputPin;
class CSwitcherOutputPin;

// The stream switcher: every upstream audio stream enters an input of its own,
// and only the active input's samples reach the single output.
class CSwitcherFilter : public CMultiInputCopyFilter,
                        public IAMStreamSelect,
                        public IAMMediaContent,
                        public IPersistMediaPropertyBag,
                        public IPropertyBag,
                        public ISwitcherNoOp,
                        public ISpecifyPropertyPages,
                        public ISwitcherControl {
public:
    static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CSwitcherFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Pins
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** ppPin) override;
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    // Leaving the graph with changed track data offers to save them.
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

    // Streaming: the kit's hooks, answered through the gate
    HRESULT AdmitSample(CCopyInputPin* pin, int* ticket) override;
    HRESULT Transform(CCopyInputPin* from, IMediaSample* copy, int ticket) override;
    HRESULT EndOfStreamFrom(CCopyInputPin* pin) override;
    void InputFlushed(CCopyInputPin* pin) override;
    void InputConnected(CCopyInputPin* pin) override;
    void OutputConnected() override;
    HRESULT StartStreaming() override;
    CCopyInputPin* ActiveInput() override;
    // The input that silences the output when enabled: the free input, once streaming has started.
    CSwitcherInputPin* MuteInput() const;
    // The last extra input while it is unconnected.
    CSwitcherInputPin* FreeInput() const;

    // Extra inputs, in creation order; the last one is normally the free input.
    int ExtraInputCount() const { return m_nExtraInputs; }
    int CountFreeInputs() const;
    int CountConnectedInputs() const;
    CSwitcherInputPin* GetExtraInput(int position) const;
    CSwitcherInputPin* CreateExtraInput();
    // Called under the filter lock when an input has completed its connection.
    void OnInputConnected();

    // Track index i (0-based, as the menu and the control interface count)
    // is the input of the i-th lowest track number; past the tracks, the free input.
    CSwitcherInputPin* InputOfTrack(int index) const;

    // IAMStreamSelect
    STDMETHODIMP Count(DWORD* count) override;
    STDMETHODIMP Info(LONG index, AM_MEDIA_TYPE** mediaType, DWORD* flags, LCID* lcid, DWORD* group, WCHAR** name,
                      IUnknown** object, IUnknown** unk) override;
    STDMETHODIMP Enable(LONG index, DWORD flags) override;

    // IDispatch half of IAMMediaContent; its getters are shared with ISwitcherControl.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError) override;

    // ISwitcherControl (the thirteen get_ methods also serve IAMMediaContent)
    STDMETHODIMP NextTrack() override;
    STDMETHODIMP SelectTrack(LONG index) override;
    STDMETHODIMP GetTrackName(LONG index, char* name) override;
    STDMETHODIMP SetTrackName(LONG index, const char* name) override;
    STDMETHODIMP GetTrackLCID(LONG index, LCID* lcid) override;
    STDMETHODIMP SetTrackLCID(LONG index, LCID lcid) override;
    STDMETHODIMP GetDefaultTrack(LONG* number) override;
    STDMETHODIMP SetDefaultTrack(LONG number) override;
    STDMETHODIMP_(LONG) GetActiveTrack() override;
    STDMETHODIMP GetSourceProperty(WCHAR* name, BSTR* value) override;
    STDMETHODIMP GetSourceFileName(LPCWSTR* path) override;
    STDMETHODIMP get_AuthorName(BSTR* value) override;
    STDMETHODIMP get_Title(BSTR* value) override;
    STDMETHODIMP get_Rating(BSTR* value) override;
    STDMETHODIMP get_Description(BSTR* value) override;
    STDMETHODIMP get_Copyright(BSTR* value) override;
    STDMETHODIMP get_BaseURL(BSTR* value) override;
    STDMETHODIMP get_LogoURL(BSTR* value) override;
    STDMETHODIMP get_LogoIconURL(BSTR* value) override;
    STDMETHODIMP get_WatermarkURL(BSTR* value) override;
    STDMETHODIMP get_MoreInfoURL(BSTR* value) override;
    STDMETHODIMP get_MoreInfoBannerImage(BSTR* value) override;
    STDMETHODIMP get_MoreInfoBannerURL(BSTR* value) override;
    STDMETHODIMP get_MoreInfoText(BSTR* value) override;

    // IPersistMediaPropertyBag: the tags as a bag's properties (never handed out)
    STDMETHODIMP InitNew() override;
    STDMETHODIMP Load(IMediaPropertyBag* bag, IErrorLog* log) override;
    STDMETHODIMP Save(IMediaPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;

    // IPropertyBag: the read-only "IconStreams"
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
    STDMETHODIMP Write(LPCOLESTR name, VARIANT* value) override;
    static IStream* CreateIconStream(int resourceId);

    // ISwitcherNoOp
    STDMETHODIMP Ignore(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e) override;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pages) override;

    // The parts, as the pins, ui/, metadata/ and the instance table reach them.
    CTrackCatalogue& Catalogue() { return m_Catalogue; }
    const CTrackCatalogue& Catalogue() const { return m_Catalogue; }
    // The switch lock, m_csControl (see the lock order below).
    CCritSec& SwitchLock() { return m_csControl; }

private:
    CSwitcherFilter(LPUNKNOWN outer, HRESULT* phr);
    void CreateFirstPair();
    CSwitcherInputPin* CreateInput(int trackIndex);
    // Makes target the active input (null: the active one stays, its type
    // announced again) while the graph stops, seeks back and restarts.
    // Under the switch lock.
    HRESULT SwitchTrack(CSwitcherInputPin* target);

    CBaseDispatch m_Dispatch;
    // Which input passes; only its own transitions change it.
    CSampleGate m_Gate;
    CSwitcherInputPin* m_pFirstInput = nullptr;
    CSwitcherInputPin* m_pDefaultInput = nullptr;
    // The kit's inputs after the first one.
    int m_nExtraInputs = 0;
    int m_iLastTrackIndex = 0;
    // The tracks and the file behind them.
    CTrackCatalogue m_Catalogue;
    // The module's lock order, from first to last:
    //   m_csControl   the switch lock: every switch holds it while the graph
    //                 stops, seeks and restarts, so it comes before the
    //                 graph's locks; the control calls that read tracks take
    //                 it too. Never taken on a streaming thread.
    //   m_csFilter, m_csReceive   the kit's, in its order.
    //   m_csTags      the catalogue's tag lock (CTrackCatalogue::TagLock):
    //                 guards every append to and walk of its tags and, like
    //                 each pin's name lock, the filter's info lock and an
    //                 allocator's lock, is taken last and never held while
    //                 calling out: discovery appends under m_csFilter.
    // The process's instance table lock (server/InstanceTable.cpp) is never
    // held while a filter is called. ASSERT_MAY_TAKE_SWITCH_LOCK checks, where
    // the switch lock is taken, that none of the later locks is held.
    CCritSec m_csControl;
    int m_iInstanceSlot = -1;
};

// Where the switch lock is taken (see the order above): no later lock held.
#define ASSERT_MAY_TAKE_SWITCH_LOCK(filter)                                            \
    (ASSERT_NOT_HELD(&(filter)->m_csFilter), ASSERT_NOT_HELD(&(filter)->m_csReceive), \
     ASSERT_NOT_HELD(&(filter)->Catalogue().TagLock()), ASSERT_NOT_HELD(&InstanceTableLock()))
