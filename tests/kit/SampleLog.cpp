#include "tests/kit/SampleLog.h"

namespace qxtest {

size_t SampleLog::Count() const
{
    CAutoLock hold(&m_lock);
    return m_samples.size();
}

std::vector<LoggedSample> SampleLog::Samples() const
{
    CAutoLock hold(&m_lock);
    return m_samples;
}

bool SampleLog::WaitBeyond(size_t count, DWORD timeoutMs) const
{
    DWORD start = GetTickCount();
    while (Count() <= count) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(5);
    }
    return true;
}

STDMETHODIMP SampleLog::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SampleLog::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) SampleLog::Release()
{
    return static_cast<ULONG>(InterlockedDecrement(&m_cRef));
}

STDMETHODIMP SampleLog::SampleCB(double, IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    LoggedSample logged;
    BYTE* data = nullptr;
    long length = sample->GetActualDataLength();
    if (SUCCEEDED(sample->GetPointer(&data)) && data && length > 0)
        logged.bytes.assign(data, data + length);
    logged.timed = SUCCEEDED(sample->GetTime(&logged.start, &logged.stop));
    AM_MEDIA_TYPE* type = nullptr;
    if (sample->GetMediaType(&type) == S_OK && type) {
        logged.hasMediaType = true;
        logged.mediaType = *type;
        DeleteMediaType(type);
    }
    CAutoLock hold(&m_lock);
    m_samples.push_back(std::move(logged));
    return S_OK;
}

}  // namespace qxtest
