/*
 * Carves one block of memory into equally spaced, aligned buffers and lends them out as samples
 * from a linked free list. SetProperties fixes the layout, Commit allocates it, and GetBuffer and
 * ReleaseBuffer then move samples off and onto the list under m_lock. A caller that finds the list
 * empty counts itself in m_cWaiters and sleeps on a semaphore until a returned sample or Decommit
 * wakes it. Memory is freed only while m_cOutstanding is zero, so the last ReleaseBuffer may
 * finish what Decommit began.
 */
#include "MemAllocator.h"
#include "MediaSample.h"

namespace {

// Division rather than a bit mask, since align need not be a power of two: RoundUp(1000, 12) is
// 1011 / 12 * 12 = 1008. Zero stays zero.
LONGLONG RoundUp(LONGLONG value, LONG align)
{
    return (value + align - 1) / align * align;
}

// Space before each buffer for its prefix, keeping the buffer aligned.
LONGLONG HeaderBytes(const ALLOCATOR_PROPERTIES& p)
{
    return RoundUp(p.cbPrefix, p.cbAlign);
}

// Distance from one buffer to the next. With cbAlign 12, cbPrefix 8 and cbBuffer 1000 it is 12 +
// 1008 = 1020, again a multiple of the alignment, so aligning the first buffer aligns them all.
LONGLONG StrideBytes(const ALLOCATOR_PROPERTIES& p)
{
    return HeaderBytes(p) + RoundUp(p.cbBuffer, p.cbAlign);
}

const LONGLONG kMostBytes = 0x40000000;

}  // namespace

HRESULT CMemAllocator::Create(IMemAllocator** allocator)
{
    if (!allocator)
        return E_POINTER;
    *allocator = nullptr;
    CMemAllocator* made = new (std::nothrow) CMemAllocator();
    if (!made)
        return E_OUTOFMEMORY;
    // The constructor cannot report a failed semaphore, so it is checked here, before anyone can
    // wait on it.
    if (!made->m_hBufferFreed) {
        delete made;
        return E_OUTOFMEMORY;
    }
    return made->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(allocator));
}

CMemAllocator::CMemAllocator()
    : CUnknown(L"Memory allocator", nullptr),
      m_hBufferFreed(CreateSemaphoreW(nullptr, 0, 0x7fffffff, nullptr))
{
}

// Every sample handed out holds a reference: none is out here.
CMemAllocator::~CMemAllocator()
{
    FreeMemory();
    if (m_hBufferFreed)
        CloseHandle(m_hBufferFreed);
}

STDMETHODIMP CMemAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual)
{
    if (!request || !actual)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    if (m_bCommitted)
        return VFW_E_ALREADY_COMMITTED;
    if (m_cOutstanding > 0)
        return VFW_E_BUFFERS_OUTSTANDING;
    // Any positive alignment, as the platform's allocator grants: an audio
    // block of 12 bytes (16-bit 5.1) is not a power of two.
    LONG align = request->cbAlign;
    if (align <= 0)
        return VFW_E_BADALIGN;
    if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0)
        return E_INVALIDARG;
    ALLOCATOR_PROPERTIES granted = *request;
    if (granted.cBuffers == 0)
        granted.cBuffers = 1;
    // The same sum as in Allocate, held to 1 GiB. It is tested before anything changes, so a
    // refused request leaves the earlier properties in force.
    if (StrideBytes(granted) * granted.cBuffers + align > kMostBytes)
        return E_OUTOFMEMORY;
    // Memory kept from before a decommit no longer fits.
    FreeMemory();
    m_props = granted;
    m_bPropsSet = true;
    *actual = granted;
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* props)
{
    if (!props)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    *props = m_props;
    return S_OK;
}

HRESULT CMemAllocator::Allocate()
{
    LONGLONG header = HeaderBytes(m_props), stride = StrideBytes(m_props);
    // One extra cbAlign leaves room to move the base up to an aligned address. Four buffers with a
    // stride of 1020 and alignment 12 take 4080 + 12 = 4092 bytes.
    size_t bytes = static_cast<size_t>(stride * m_props.cBuffers + m_props.cbAlign);
    m_pMemory = new (std::nothrow) BYTE[bytes];
    if (!m_pMemory)
        return E_OUTOFMEMORY;
    UINT_PTR base = reinterpret_cast<UINT_PTR>(m_pMemory);
    const UINT_PTR align = static_cast<UINT_PTR>(m_props.cbAlign);
    base = (base + align - 1) / align * align;
    m_samples = new (std::nothrow) CMediaSample*[m_props.cBuffers];
    if (!m_samples) {
        FreeMemory();
        return E_OUTOFMEMORY;
    }
    for (LONG i = 0; i < m_props.cBuffers; i++) {
        // The prefix lies just below this address. With an aligned base of 1008, header 12 and
        // stride 1020, the buffers start at 1020, 2040 and so on.
        BYTE* buffer = reinterpret_cast<BYTE*>(base + static_cast<UINT_PTR>(i * stride + header));
        CMediaSample* sample = new (std::nothrow) CMediaSample(this, buffer, m_props.cbBuffer);
        if (!sample) {
            FreeMemory();
            return E_OUTOFMEMORY;
        }
        // Counted one by one, so that FreeMemory after a failure deletes just the samples already
        // made.
        m_samples[m_cSamples++] = sample;
        sample->m_pNextFree = m_pFree;
        m_pFree = sample;
    }
    return S_OK;
}

// Only while no sample is out.
void CMemAllocator::FreeMemory()
{
    for (LONG i = 0; i < m_cSamples; i++)
        delete m_samples[i];
    delete[] m_samples;
    m_samples = nullptr;
    m_cSamples = 0;
    m_pFree = nullptr;
    delete[] m_pMemory;
    m_pMemory = nullptr;
}

// After a decommit whose samples are not all back, the memory is still there
// and is taken up again.
STDMETHODIMP CMemAllocator::Commit()
{
    CAutoLock lock(&m_lock);
    if (!m_bPropsSet)
        return VFW_E_SIZENOTSET;
    if (m_bCommitted)
        return S_OK;
    if (!m_pMemory) {
        HRESULT hr = Allocate();
        if (FAILED(hr))
            return hr;
    }
    m_bCommitted = true;
    return S_OK;
}

// Waiters give up; the memory goes once the last sample is back.
STDMETHODIMP CMemAllocator::Decommit()
{
    CAutoLock lock(&m_lock);
    if (!m_bCommitted)
        return S_OK;
    m_bCommitted = false;
    if (m_cWaiters > 0) {
        // One release per waiter; each wakes, finds m_bCommitted false and returns
        // VFW_E_NOT_COMMITTED. Zeroing the count keeps ReleaseBuffer from waking them a second
        // time.
        ReleaseSemaphore(m_hBufferFreed, m_cWaiters, nullptr);
        m_cWaiters = 0;
    }
    if (m_cOutstanding == 0)
        FreeMemory();
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags)
{
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    for (;;) {
        {
            CAutoLock lock(&m_lock);
            if (!m_bCommitted)
                return VFW_E_NOT_COMMITTED;
            if (CMediaSample* taken = m_pFree) {
                m_pFree = taken->m_pNextFree;
                taken->m_pNextFree = nullptr;
                taken->m_bOut = true;
                taken->Hand();
                m_cOutstanding++;
                GetOwner()->AddRef();  // given back in ReleaseBuffer
                *sample = taken;
                return S_OK;
            }
            if (flags & AM_GBF_NOWAIT)
                return VFW_E_TIMEOUT;
            // Counted before the lock is dropped. A release that comes before the wait begins is
            // kept in the semaphore's count, so the wake-up is not lost.
            m_cWaiters++;
        }
        // Waits without the lock, which ReleaseBuffer needs. Waking promises no buffer: another
        // caller may have taken it first, so the loop looks again.
        WaitForSingleObject(m_hBufferFreed, INFINITE);
    }
}

// A sample comes back here when its last reference goes.
STDMETHODIMP CMemAllocator::ReleaseBuffer(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    {
        CAutoLock lock(&m_lock);
        CMediaSample* back = nullptr;
        for (LONG i = 0; i < m_cSamples && !back; i++) {
            if (static_cast<IMediaSample*>(m_samples[i]) == sample)
                back = m_samples[i];
        }
        // Refuses a sample of another allocator and one already given back, which would otherwise
        // enter the free list twice.
        if (!back || !back->m_bOut)
            return E_INVALIDARG;
        back->m_bOut = false;
        back->Forget();
        back->m_pNextFree = m_pFree;
        m_pFree = back;
        m_cOutstanding--;
        if (m_cWaiters > 0) {
            m_cWaiters--;
            ReleaseSemaphore(m_hBufferFreed, 1, nullptr);
        }
        if (!m_bCommitted && m_cOutstanding == 0)
            FreeMemory();
    }
    // Outside the block above, because m_lock is a member and must be unlocked before the
    // allocator can be destroyed.
    GetOwner()->Release();  // may be the last reference
    return S_OK;
}

// Stays true after Decommit for as long as a sample is still out.
bool CMemAllocator::HoldsMemory()
{
    CAutoLock lock(&m_lock);
    return m_pMemory != nullptr;
}
