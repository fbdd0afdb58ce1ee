#pragma once
#include <objidl.h>
#include <set>

namespace qxtest {

// Watches the COM task allocator while it lives (CoRegisterMallocSpy), so
// that a test can tell whether a block handed to another object was freed.
// One watch per process at a time.
class TaskMemoryWatch : public IMallocSpy {
public:
    TaskMemoryWatch();
    virtual ~TaskMemoryWatch();
    TaskMemoryWatch(const TaskMemoryWatch&) = delete;
    TaskMemoryWatch& operator=(const TaskMemoryWatch&) = delete;

    HRESULT Result() const { return m_hr; }
    bool WasFreed(const void* block) const;
    // Stops watching; later frees are not seen.
    void Stop();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    // Static lifetime for COM: the test owns the watch.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP_(SIZE_T) PreAlloc(SIZE_T request) override { return request; }
    STDMETHODIMP_(void*) PostAlloc(void* actual) override { return actual; }
    STDMETHODIMP_(void*) PreFree(void* request, BOOL spyed) override;
    STDMETHODIMP_(void) PostFree(BOOL) override {}
    STDMETHODIMP_(SIZE_T) PreRealloc(void* request, SIZE_T cbRequest, void** newRequest, BOOL) override
    {
        *newRequest = request;
        return cbRequest;
    }
    STDMETHODIMP_(void*) PostRealloc(void* actual, BOOL) override { return actual; }
    STDMETHODIMP_(void*) PreGetSize(void* request, BOOL) override { return request; }
    STDMETHODIMP_(SIZE_T) PostGetSize(SIZE_T actual, BOOL) override { return actual; }
    STDMETHODIMP_(void*) PreDidAlloc(void* request, BOOL) override { return request; }
    STDMETHODIMP_(int) PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    STDMETHODIMP_(void) PreHeapMinimize() override {}
    STDMETHODIMP_(void) PostHeapMinimize() override {}

private:
    HRESULT m_hr = E_FAIL;
    CRITICAL_SECTION m_lock;
    std::set<const void*> m_freed;
};

}  // namespace qxtest
