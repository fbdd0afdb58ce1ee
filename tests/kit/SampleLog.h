#pragma once
#include "CritSec.h"
#include "MediaType.h"
#include <dshow.h>
#include <qedit.h>
#include <vector>

namespace qxtest {

// One sample as the Sample Grabber passed it on.
struct LoggedSample {
    std::vector<BYTE> bytes;
    bool timed = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool hasMediaType = false;
    CMediaType mediaType;
};

// The Sample Grabber's sample callback: keeps every sample that passes, in
// order of arrival, with its data, times and attached media type.
class SampleLog : public ISampleGrabberCB {
public:
    SampleLog() = default;
    virtual ~SampleLog() = default;
    SampleLog(const SampleLog&) = delete;
    SampleLog& operator=(const SampleLog&) = delete;

    size_t Count() const;
    std::vector<LoggedSample> Samples() const;
    // Waits until more than `count` samples have arrived; false when none came in time.
    bool WaitBeyond(size_t count, DWORD timeoutMs) const;

    // Lives as long as its owner, who holds it by value; the grabber's references
    // are counted but do not decide its life.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    ULONG References() const { return static_cast<ULONG>(m_cRef); }

    STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }

private:
    volatile LONG m_cRef = 0;
    mutable CCritSec m_lock;
    std::vector<LoggedSample> m_samples;
};

}  // namespace qxtest
