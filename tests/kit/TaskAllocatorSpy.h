#pragma once
#include <objidl.h>
#include <map>
#include <string>

namespace qxtest {

// Counts what the COM task allocator hands out and takes back while the spy is
// registered (CoRegisterMallocSpy), so that a test can tell whether the blocks
// allocated during it were all freed again. Blocks that existed before Start
// are not counted when they are freed.
//
// COM may keep a revoked spy until the blocks it saw are freed, and calls it
// for them then, so the spy lives as long as the process: there is one.
class TaskAllocatorSpy : public IMallocSpy {
public:
    static TaskAllocatorSpy& Instance();

    // Registers the spy and starts counting from zero. The result is
    // CoRegisterMallocSpy's: it fails where COM has no spies, or while another
    // spy (or this one, revoked but still waiting for its blocks) is registered.
    HRESULT Start();
    // Stops counting and revokes the spy; the counts stay readable.
    // CoRevokeMallocSpy's result, or S_FALSE when the spy was not started.
    HRESULT Stop();
    bool Counting() const;

    long Allocations() const;
    long Frees() const;  // of blocks counted as allocated
    // Blocks allocated since Start and not freed yet, and their bytes.
    size_t Outstanding() const;
    size_t OutstandingBytes() const;
    // Whether this block was allocated since Start and is not freed yet, so a
    // test can tell when a block it handed on is freed. Frees are seen until Stop.
    bool IsOutstanding(const void* block) const;
    // The outstanding blocks, for a test's message: count, bytes and the first few sizes.
    std::string Describe() const;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    // Process lifetime: COM's references do not decide it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP_(SIZE_T) PreAlloc(SIZE_T request) override;
    STDMETHODIMP_(void*) PostAlloc(void* actual) override;
    STDMETHODIMP_(void*) PreFree(void* request, BOOL) override;
    STDMETHODIMP_(void) PostFree(BOOL) override {}
    STDMETHODIMP_(SIZE_T) PreRealloc(void* request, SIZE_T cbRequest, void** newRequest, BOOL) override;
    STDMETHODIMP_(void*) PostRealloc(void* actual, BOOL) override;
    STDMETHODIMP_(void*) PreGetSize(void* request, BOOL) override { return request; }
    STDMETHODIMP_(SIZE_T) PostGetSize(SIZE_T actual, BOOL) override { return actual; }
    STDMETHODIMP_(void*) PreDidAlloc(void* request, BOOL) override { return request; }
    STDMETHODIMP_(int) PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    STDMETHODIMP_(void) PreHeapMinimize() override {}
    STDMETHODIMP_(void) PostHeapMinimize() override {}

private:
    TaskAllocatorSpy();
    ~TaskAllocatorSpy() = delete;
    TaskAllocatorSpy(const TaskAllocatorSpy&) = delete;
    TaskAllocatorSpy& operator=(const TaskAllocatorSpy&) = delete;

    // Under m_lock.
    void Counted(void* block, SIZE_T bytes);
    void Forgotten(void* block);

    mutable CRITICAL_SECTION m_lock;
    bool m_registered = false;
    bool m_counting = false;
    long m_allocations = 0;
    long m_frees = 0;
    std::map<const void*, SIZE_T> m_live;
};

}  // namespace qxtest
