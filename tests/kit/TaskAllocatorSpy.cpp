#include "tests/kit/TaskAllocatorSpy.h"
#include <objbase.h>
#include <new>
#include <sstream>

namespace qxtest {

namespace {

// What a Pre call learned for its Post call; COM makes both on the caller's thread.
thread_local SIZE_T t_requestedBytes = 0;
thread_local void* t_reallocatedBlock = nullptr;  // null: a reallocation of nothing, an allocation

class Locked {
public:
    explicit Locked(CRITICAL_SECTION* lock) : m_lock(lock) { EnterCriticalSection(m_lock); }
    ~Locked() { LeaveCriticalSection(m_lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION* m_lock;
};

}  // namespace

TaskAllocatorSpy& TaskAllocatorSpy::Instance()
{
    // Never deleted: COM may call a revoked spy later.
    static TaskAllocatorSpy* spy = new TaskAllocatorSpy();
    return *spy;
}

TaskAllocatorSpy::TaskAllocatorSpy()
{
    InitializeCriticalSection(&m_lock);
}

HRESULT TaskAllocatorSpy::Start()
{
    {
        Locked lock(&m_lock);
        m_counting = false;
        m_allocations = 0;
        m_frees = 0;
        m_live.clear();
    }
    HRESULT hr = CoRegisterMallocSpy(this);
    if (SUCCEEDED(hr)) {
        Locked lock(&m_lock);
        m_registered = true;
        m_counting = true;
    }
    return hr;
}

HRESULT TaskAllocatorSpy::Stop()
{
    {
        Locked lock(&m_lock);
        if (!m_registered)
            return S_FALSE;
        m_counting = false;
        m_registered = false;
    }
    return CoRevokeMallocSpy();
}

bool TaskAllocatorSpy::Counting() const
{
    Locked lock(&m_lock);
    return m_counting;
}

long TaskAllocatorSpy::Allocations() const
{
    Locked lock(&m_lock);
    return m_allocations;
}

long TaskAllocatorSpy::Frees() const
{
    Locked lock(&m_lock);
    return m_frees;
}

size_t TaskAllocatorSpy::Outstanding() const
{
    Locked lock(&m_lock);
    return m_live.size();
}

size_t TaskAllocatorSpy::OutstandingBytes() const
{
    Locked lock(&m_lock);
    size_t bytes = 0;
    for (const auto& block : m_live)
        bytes += block.second;
    return bytes;
}

bool TaskAllocatorSpy::IsOutstanding(const void* block) const
{
    Locked lock(&m_lock);
    return m_live.count(block) != 0;
}

std::string TaskAllocatorSpy::Describe() const
{
    Locked lock(&m_lock);
    std::ostringstream text;
    size_t bytes = 0;
    for (const auto& block : m_live)
        bytes += block.second;
    text << m_live.size() << " task allocator blocks of " << bytes << " bytes not freed (" << m_allocations
         << " allocated, " << m_frees << " freed)";
    int shown = 0;
    for (const auto& block : m_live) {
        if (shown++ == 8) {
            text << " ...";
            break;
        }
        text << (shown == 1 ? "; sizes " : ", ") << block.second;
    }
    return text.str();
}

STDMETHODIMP TaskAllocatorSpy::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMallocSpy) {
        *ppv = static_cast<IMallocSpy*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

void TaskAllocatorSpy::Counted(void* block, SIZE_T bytes)
{
    if (!m_counting || !block)
        return;
    try {
        m_live[block] = bytes;
        m_allocations++;
    } catch (const std::bad_alloc&) {
        // Out of memory in the test itself: the block goes uncounted.
    }
}

void TaskAllocatorSpy::Forgotten(void* block)
{
    auto found = m_live.find(block);
    if (found == m_live.end())
        return;
    m_live.erase(found);
    m_frees++;
}

STDMETHODIMP_(SIZE_T) TaskAllocatorSpy::PreAlloc(SIZE_T request)
{
    t_requestedBytes = request;
    return request;
}

STDMETHODIMP_(void*) TaskAllocatorSpy::PostAlloc(void* actual)
{
    Locked lock(&m_lock);
    Counted(actual, t_requestedBytes);
    return actual;
}

STDMETHODIMP_(void*) TaskAllocatorSpy::PreFree(void* request, BOOL)
{
    if (request) {
        Locked lock(&m_lock);
        Forgotten(request);
    }
    return request;
}

STDMETHODIMP_(SIZE_T) TaskAllocatorSpy::PreRealloc(void* request, SIZE_T cbRequest, void** newRequest, BOOL)
{
    if (newRequest)
        *newRequest = request;
    t_reallocatedBlock = request;
    t_requestedBytes = cbRequest;
    return cbRequest;
}

STDMETHODIMP_(void*) TaskAllocatorSpy::PostRealloc(void* actual, BOOL)
{
    Locked lock(&m_lock);
    void* from = t_reallocatedBlock;
    t_reallocatedBlock = nullptr;
    if (!from) {
        Counted(actual, t_requestedBytes);
    } else if (!actual) {
        // Zero bytes free the block; a failure leaves it as it was.
        if (t_requestedBytes == 0)
            Forgotten(from);
    } else {
        // A counted block that moves or changes size is the same allocation;
        // one from before Start stays uncounted.
        auto found = m_live.find(from);
        if (found != m_live.end()) {
            m_live.erase(found);
            try {
                m_live[actual] = t_requestedBytes;
            } catch (const std::bad_alloc&) {
                m_frees++;
            }
        }
    }
    return actual;
}

}  // namespace qxtest
