/*
 * Counts the buffers handed to BufferCB and keeps copies of their bytes up to the cap. Callback
 * and readers may be on different threads, so totals and bytes are touched only under m_lock.
 * Counting goes on after the cap is reached.
 */
#include "SampleCollector.h"

#include <algorithm>

namespace qxplay {

// The creator owns this first reference and ends it with Release, which deletes the object at
// zero.
SampleCollector::SampleCollector() : m_cRef(1) {}

STDMETHODIMP SampleCollector::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SampleCollector::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) SampleCollector::Release() {
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP SampleCollector::SampleCB(double, IMediaSample*) { return E_NOTIMPL; }

STDMETHODIMP SampleCollector::BufferCB(double sampleTime, BYTE* buffer, long length) {
    if (!buffer && length > 0) return E_POINTER;
    if (length < 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_totals.samples == 0) m_totals.firstTime = sampleTime;
    m_totals.lastTime = sampleTime;
    ++m_totals.samples;
    m_totals.bytes += static_cast<uint64_t>(length);
    // Whole buffers only, so the kept bytes stay aligned to sample frames.
    size_t room = MAX_KEPT_BYTES - std::min(m_bytes.size(), MAX_KEPT_BYTES);
    // A buffer too big for the room is skipped whole, yet a later one may fit: with 100 bytes
    // left, 400 are dropped and 80 kept.
    if (length > 0 && static_cast<size_t>(length) <= room) m_bytes.insert(m_bytes.end(), buffer, buffer + length);
    return S_OK;
}

SampleCollector::Totals SampleCollector::GetTotals() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_totals;
}

std::vector<uint8_t> SampleCollector::TakeBytes() {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<uint8_t> out;
    // The swap moves the storage out without copying and leaves m_bytes empty, so the full cap is
    // available again; the totals stay.
    out.swap(m_bytes);
    return out;
}

}  // namespace qxplay
