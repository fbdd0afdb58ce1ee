#pragma once
#include "DShow.h"

class CMemAllocator;

// One buffer of the kit's memory allocator. Its memory and its place on the
// free list belong to the allocator; when the last reference goes, the sample
// forgets its properties and goes back to the allocator.
class CMediaSample final : public IMediaSample2 {
public:
    CMediaSample(CMemAllocator* allocator, BYTE* buffer, LONG size);
    ~CMediaSample();
    CMediaSample(const CMediaSample&) = delete;
    CMediaSample& operator=(const CMediaSample&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IMediaSample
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

    // IMediaSample2
    STDMETHODIMP GetProperties(DWORD size, BYTE* properties) override;
    STDMETHODIMP SetProperties(DWORD size, const BYTE* properties) override;

    // Called by the allocator only, under its lock.
    void Hand() { m_cRef = 1; }
    void Forget();
    CMediaSample* m_pNextFree = nullptr;
    bool m_bOut = false;

private:
    void SetFlag(DWORD flag, BOOL on);
    HRESULT ReplaceType(const AM_MEDIA_TYPE* type);

    CMemAllocator* m_pAllocator;
    volatile LONG m_cRef = 0;
    BYTE* const m_pBuffer;
    const LONG m_cbBuffer;
    LONG m_lActual;
    DWORD m_dwFlags = 0;  // AM_SAMPLE_* flags
    DWORD m_dwTypeSpecificFlags = 0;
    DWORD m_dwStreamId = AM_STREAM_MEDIA;
    REFERENCE_TIME m_tStart = 0, m_tStop = 0;
    bool m_bMediaTimeValid = false;
    LONGLONG m_llMediaStart = 0, m_llMediaStop = 0;
    AM_MEDIA_TYPE* m_pMediaType = nullptr;  // owned
};
