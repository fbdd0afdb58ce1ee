#pragma once
#include "DShow.h"

// Debug builds record which thread holds each lock, so that the lock order
// can be checked where it matters (ASSERT_HELD, ASSERT_NOT_HELD); Release
// builds keep a bare critical section and the checks compile to nothing.
#ifndef NDEBUG
#define QX_CHECK_LOCKS 1
#endif

// A recursive lock with scope guards; every kit lock is one of these.
class CCritSec {
public:
    CCritSec() { InitializeCriticalSection(&m_cs); }
    ~CCritSec() { DeleteCriticalSection(&m_cs); }
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;
#ifdef QX_CHECK_LOCKS
    void Lock()
    {
        EnterCriticalSection(&m_cs);
        m_owner = GetCurrentThreadId();
        m_depth++;
    }
    void Unlock()
    {
        if (--m_depth == 0)
            m_owner = 0;
        LeaveCriticalSection(&m_cs);
    }
    bool HeldByCaller() const { return m_owner == GetCurrentThreadId(); }
#else
    void Lock() { EnterCriticalSection(&m_cs); }
    void Unlock() { LeaveCriticalSection(&m_cs); }
#endif

private:
    CRITICAL_SECTION m_cs;
#ifdef QX_CHECK_LOCKS
    volatile DWORD m_owner = 0;
    LONG m_depth = 0;
#endif
};

#ifdef QX_CHECK_LOCKS
// Stops a debug build where the lock order is broken.
inline void LockOrderBroken(const char* what)
{
    OutputDebugStringA(what);
    __builtin_trap();
}
#define ASSERT_HELD(lock) \
    ((lock)->HeldByCaller() ? (void)0 : LockOrderBroken("lock not held: " #lock "\n"))
#define ASSERT_NOT_HELD(lock) \
    ((lock)->HeldByCaller() ? LockOrderBroken("lock held against the order: " #lock "\n") : (void)0)
#else
#define ASSERT_HELD(lock) ((void)0)
#define ASSERT_NOT_HELD(lock) ((void)0)
#endif

class CAutoLock {
public:
    explicit CAutoLock(CCritSec* lock) : m_pLock(lock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* m_pLock;
};
