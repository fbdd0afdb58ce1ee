/*
 * Collects the addresses of blocks freed through the COM task allocator, from registration until
 * Stop. PreFree fills m_freed and WasFreed searches it, both under m_lock, since frees may come
 * from other threads.
 */
#include "tests/kit/TaskMemoryWatch.h"
#include <objbase.h>

namespace qxtest {

TaskMemoryWatch::TaskMemoryWatch()
{
    // The lock must exist before registration, as PreFree may be called from then on.
    InitializeCriticalSection(&m_lock);
    m_hr = CoRegisterMallocSpy(this);
}

TaskMemoryWatch::~TaskMemoryWatch()
{
    Stop();
    DeleteCriticalSection(&m_lock);
}

void TaskMemoryWatch::Stop()
{
    // m_hr doubles as the registered flag, so Stop followed by the destructor revokes once.
    if (SUCCEEDED(m_hr))
        CoRevokeMallocSpy();
    m_hr = E_FAIL;
}

bool TaskMemoryWatch::WasFreed(const void* block) const
{
    EnterCriticalSection(const_cast<CRITICAL_SECTION*>(&m_lock));
    bool freed = m_freed.count(block) != 0;
    LeaveCriticalSection(const_cast<CRITICAL_SECTION*>(&m_lock));
    return freed;
}

STDMETHODIMP TaskMemoryWatch::QueryInterface(REFIID riid, void** ppv)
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

STDMETHODIMP_(void*) TaskMemoryWatch::PreFree(void* request, BOOL)
{
    if (request) {
        EnterCriticalSection(&m_lock);
        // No exception may leave a COM method; a failed insert leaves this free unrecorded.
        try {
            m_freed.insert(request);
        } catch (...) {
        }
        LeaveCriticalSection(&m_lock);
    }
    return request;
}

}  // namespace qxtest
