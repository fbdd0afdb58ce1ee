#include "tools/hostile-repeat/RoundWatch.h"

#include "tests/kit/ThreadStacks.h"

#include <cstdio>
#include <initializer_list>

RoundWatch::RoundWatch(DWORD deadlineMs, bool hold) : m_deadlineMs(deadlineMs), m_hold(hold)
{
    m_begun = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_ended = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_begun && m_ended && m_quit)
        m_thread = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

RoundWatch::~RoundWatch()
{
    if (m_thread) {
        SetEvent(m_quit);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    for (HANDLE h : {m_begun, m_ended, m_quit})
        if (h)
            CloseHandle(h);
}

void RoundWatch::Begin(int round, const char* what)
{
    m_round.store(round);
    m_what.store(what);
    m_step.store("start");
    SetEvent(m_begun);
}

void RoundWatch::End()
{
    SetEvent(m_ended);
}

DWORD WINAPI RoundWatch::Watch(void* context)
{
    RoundWatch* self = static_cast<RoundWatch*>(context);
    for (;;) {
        HANDLE begin[] = {self->m_quit, self->m_begun};
        if (WaitForMultipleObjects(2, begin, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            return 0;
        HANDLE end[] = {self->m_quit, self->m_ended};
        DWORD woke = WaitForMultipleObjects(2, end, FALSE, self->m_deadlineMs);
        if (woke == WAIT_OBJECT_0)
            return 0;
        if (woke == WAIT_TIMEOUT)
            self->Report();
    }
}

void RoundWatch::Report()
{
    std::fprintf(stderr, "HUNG: %s, round %d, did not finish within %lu ms, in step: %s (process %lu, 0x%lx)\n",
                 m_what.load(), m_round.load(), static_cast<unsigned long>(m_deadlineMs), m_step.load(),
                 GetCurrentProcessId(), GetCurrentProcessId());
    qxtest::WriteThreadStacks(stderr);
    std::fflush(stdout);
    if (!m_hold)
        TerminateProcess(GetCurrentProcess(), kHungExitCode);
    // Holding: the hung threads stay as they are until the process is ended.
    Sleep(INFINITE);
}
