#pragma once
#include "DShow.h"

// Debug builds, and the checked module the tests load (QX_CHECK_LOCKS set by
// the build), record which thread holds each lock, so that the lock order can
// be checked where it matters (ASSERT_HELD, ASSERT_NOT_HELD); the Release
// module keeps a bare critical section and the checks compile to nothing.
#if !defined(NDEBUG) && !defined(QX_CHECK_LOCKS)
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

// The exit code of a checked process stopped where its lock order is broken.
const UINT kLockOrderBrokenExitCode = 0x10C0;

#ifdef QX_CHECK_LOCKS

// Stops a checked build where the lock order is broken. The line goes to the
// process's standard error, where a test run shows it (a debugger's output
// goes nowhere under Wine), and the process ends at once with its own code:
// a trap would be caught by a test's exception handler, and the test go on.
[[noreturn]] inline void LockOrderBroken(const char* what, const char* lock, const char* file, int line)
{
    char text[512];
    int length = wsprintfA(text, "\nLOCK ORDER BROKEN: %s %s at %s:%d\n", what, lock, file, line);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
    OutputDebugStringA(text);
    TerminateProcess(GetCurrentProcess(), kLockOrderBrokenExitCode);
    __builtin_unreachable();
}
#define ASSERT_HELD(lock) \
    ((lock)->HeldByCaller() ? (void)0 : LockOrderBroken("not held:", #lock, __FILE__, __LINE__))
#define ASSERT_NOT_HELD(lock) \
    ((lock)->HeldByCaller() ? LockOrderBroken("held against the order:", #lock, __FILE__, __LINE__) : (void)0)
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
