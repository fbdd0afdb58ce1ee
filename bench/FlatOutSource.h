#pragma once
#include "BaseFilter.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/SingleTypeOutputPin.h"
#include <memory>
#include <vector>

namespace qxbench {

// Output pin of the flat-out source. Like a file reader's pin it takes a
// buffer from the allocator agreed at connection, stamps it and delivers it;
// the data are left as they are, since nothing on the way reads them.
class FlatOutPin : public qxtest::SingleTypeOutputPin {
public:
    FlatOutPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const CMediaType& type,
               long bytesPerSample);
    ~FlatOutPin() override;

    HRESULT Inactive() override;

    // One sample downstream; the downstream answer, a refusal included.
    HRESULT PushOne();
    // The same, with one buffer taken once and sent again and again: the
    // delivery path alone, without the allocator's round trip per sample.
    HRESULT HoldBuffer();
    HRESULT PushHeld();
    long Accepted() const { return m_accepted; }
    long Refused() const { return m_refused; }
    void ResetCounts() { m_accepted = m_refused = 0; }

private:
    long m_bytes;
    REFERENCE_TIME m_next = 0;
    REFERENCE_TIME m_duration;
    long m_accepted = 0;
    long m_refused = 0;
    IMediaSample* m_pHeld = nullptr;
};

// A source with one output pin per track ("Track 1", "Track 2", ...), all of
// one PCM type. It has no thread: the bench pushes from its own, as fast as
// the graph takes the samples.
class FlatOutSource : public CBaseFilter {
public:
    static qxtest::ComRef<FlatOutSource> Create(int tracks, const CMediaType& type, long bytesPerSample);
    ~FlatOutSource() override;

    int GetPinCount() override { return static_cast<int>(m_pins.size()); }
    CBasePin* GetPin(int n) override;

    FlatOutPin* Pin(int index) const;
    qxtest::ComRef<IPin> PinRef(int index) const;

    // count rounds of one sample on every pin in turn, as an interleaving
    // splitter would; false when a sample met a failure other than a refusal.
    bool PushAll(long count);
    // The same with each pin's held buffer; HoldBuffers first, while running.
    bool HoldBuffers();
    bool PushAllHeld(long count);
    long Accepted() const;
    long Refused() const;
    void ResetCounts();

private:
    FlatOutSource();

    CCritSec m_lock;
    std::vector<std::unique_ptr<FlatOutPin>> m_pins;
};

}  // namespace qxbench
