#pragma once
#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace qxplay {

// The Sample Grabber's buffer callback: counts what passes and keeps the bytes
// (up to a cap, so a long file cannot exhaust memory) for measuring afterwards.
class SampleCollector : public ISampleGrabberCB {
public:
    static const size_t MAX_KEPT_BYTES = 64u << 20;

    SampleCollector();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // ISampleGrabberCB
    STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;
    STDMETHODIMP BufferCB(double sampleTime, BYTE* buffer, long length) override;

    struct Totals {
        uint64_t samples = 0;
        uint64_t bytes = 0;
        double firstTime = 0.0;    // seconds, stream time of the first sample
        double lastTime = 0.0;
    };
    Totals GetTotals() const;
    // The kept bytes, in arrival order.
    std::vector<uint8_t> TakeBytes();

private:
    virtual ~SampleCollector() = default;

    LONG m_cRef;
    mutable std::mutex m_lock;
    Totals m_totals;
    std::vector<uint8_t> m_bytes;
};

}  // namespace qxplay
