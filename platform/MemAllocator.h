#pragma once
#include "CritSec.h"
#include "Unknown.h"

class CMediaSample;

// A memory allocator whose free list and waits stay inside the process: a
// buffer taken and given back costs no call to the system while one is free.
// Every sample handed out holds a reference on the allocator, so that its
// memory outlives the last sample that points into it.
class CMemAllocator : public CUnknown, public IMemAllocator {
public:
    static HRESULT Create(IMemAllocator** allocator);
    ~CMemAllocator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

    // Whether the buffers' memory is allocated now.
    bool HoldsMemory();

private:
    CMemAllocator();
    HRESULT Allocate();
    void FreeMemory();

    CCritSec m_lock;
    HANDLE m_hBufferFreed;  // a semaphore, released once per waiter to wake
    LONG m_cWaiters = 0;
    ALLOCATOR_PROPERTIES m_props = {};
    bool m_bPropsSet = false;
    bool m_bCommitted = false;
    BYTE* m_pMemory = nullptr;
    CMediaSample** m_samples = nullptr;  // m_props.cBuffers of them while memory is held
    LONG m_cSamples = 0;
    CMediaSample* m_pFree = nullptr;
    LONG m_cOutstanding = 0;
};
