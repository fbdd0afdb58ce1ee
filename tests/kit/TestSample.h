#pragma once
#include "MediaType.h"
#include <dshow.h>
#include <functional>
#include <memory>
#include <vector>

namespace qxtest {

// What a test asks a source pin to send: data, times and an optional media
// type to attach (a format change announced in-band).
struct SampleSpec {
    std::vector<BYTE> bytes;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const AM_MEDIA_TYPE* attach = nullptr;
    bool syncPoint = true;
    bool discontinuity = false;
    bool preroll = false;
    // Runs on the receiver's thread at its first look at the sample (its first
    // call but AddRef and Release), so that a test can hold a sample inside
    // the filter it was sent to.
    std::function<void()> onFirstLook;
};

// A media sample over a buffer of its own, made for one delivery. It stands
// apart from any allocator, so a test can send it in every filter state.
class TestSample : public IMediaSample {
public:
    // Returns a sample holding one reference, or null when out of memory.
    static TestSample* Create(const SampleSpec& spec);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetPointer(BYTE** buffer) override;
    STDMETHODIMP_(long) GetSize() override;
    STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL value) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL value) override;
    STDMETHODIMP_(long) GetActualDataLength() override;
    STDMETHODIMP SetActualDataLength(long length) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL value) override;
    STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* stop) override;
    STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* stop) override;

private:
    TestSample() = default;
    virtual ~TestSample() = default;
    void Look();

    volatile LONG m_cRef = 1;
    std::vector<BYTE> m_buffer;
    long m_actual = 0;
    bool m_timeValid = false;
    REFERENCE_TIME m_start = 0;
    REFERENCE_TIME m_stop = 0;
    bool m_mediaTimeValid = false;
    LONGLONG m_mediaStart = 0;
    LONGLONG m_mediaStop = 0;
    bool m_syncPoint = true;
    bool m_preroll = false;
    bool m_discontinuity = false;
    std::unique_ptr<CMediaType> m_type;
    std::function<void()> m_onFirstLook;
};

}  // namespace qxtest
