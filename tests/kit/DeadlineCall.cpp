#include "tests/kit/DeadlineCall.h"
#include <objbase.h>

namespace qxtest {

namespace {

DWORD WINAPI CallThread(void* context)
{
    std::function<void()>* call = static_cast<std::function<void()>*>(context);
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    (*call)();
    if (SUCCEEDED(com))
        CoUninitialize();
    delete call;
    return 0;
}

}  // namespace

bool DeadlineCall::Run(std::function<void()> call, DWORD deadlineMs)
{
    std::function<void()>* owned = new std::function<void()>(std::move(call));
    m_thread = CreateThread(nullptr, 0, CallThread, owned, 0, nullptr);
    if (!m_thread) {
        // No thread to spare: the call runs here, without a deadline of its own.
        CallThread(owned);
        return true;
    }
    if (WaitForSingleObject(m_thread, deadlineMs) != WAIT_OBJECT_0)
        return false;
    CloseHandle(m_thread);
    m_thread = nullptr;
    return true;
}

void DeadlineCall::WaitForever()
{
    if (m_thread)
        WaitForSingleObject(m_thread, INFINITE);
}

}  // namespace qxtest
