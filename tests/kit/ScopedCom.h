#pragma once
#include <objbase.h>

namespace qxtest {

// COM on the calling thread for the lifetime of the object. The tests push
// samples from their own thread while the graph runs, as a free-threaded
// upstream filter would.
class ScopedCom {
public:
    ScopedCom() : m_hr(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ScopedCom()
    {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    ScopedCom(const ScopedCom&) = delete;
    ScopedCom& operator=(const ScopedCom&) = delete;

    HRESULT Result() const { return m_hr; }

private:
    HRESULT m_hr;
};

}  // namespace qxtest
