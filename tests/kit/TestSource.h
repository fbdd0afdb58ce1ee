#pragma once
#include "BaseFilter.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/FakeSwitcherControl.h"
#include "tests/kit/FileSourceName.h"
#include "tests/kit/TestSourcePin.h"
#include <memory>
#include <string>
#include <vector>

namespace qxtest {

struct TestSourceOptions {
    // Answer the switcher's control interface, as another switcher would.
    bool posesAsSwitcher = false;
    // When set, the filter offers IFileSourceFilter reporting this file.
    std::wstring fileName;
    // A seek on any pin flushes every pin, as a splitter's seek does.
    bool flushesOnSeek = false;
    // Every pin's allocator, buffers and types listed first, and the
    // connection it fails (TestSourcePinSettings); pin n's pattern samples
    // name track n.
    SourceAllocator allocator = SourceAllocator::Negotiated;
    long sampleBytes = 0;
    long leastBufferBytes = TestSourcePinSettings().leastBufferBytes;
    long alignment = 0;
    std::vector<CMediaType> listedFirst;
    int failedConnection = 0;
};

// A splitter whose pins insist on allocators of their own, fit to their
// tracks' formats.
TestSourceOptions InsistsOnItsAllocators();
// A file reader's pins that send buffers of size bytes flat out.
TestSourceOptions FlatOut(long bytes);

// The tests' and benches' one source filter: one output pin per given media
// type ("Source 1", "Source 2", ...; see TestSourcePin for what a pin sends).
// It has no thread of its own unless its pins are set pushing: a test calls
// Push and the other senders on the pin of its choice, and gets the
// downstream result.
class TestSource : public CBaseFilter {
public:
    static ComRef<TestSource> Create(const std::vector<CMediaType>& pinTypes, const TestSourceOptions& options = {});
    ~TestSource() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    TestSourcePin* Pin(int index) const;
    // The pin as IPin, with a reference added.
    ComRef<IPin> PinRef(int index) const;
    int PinCount() const { return static_cast<int>(m_pins.size()); }

    HRESULT Push(int pin, const void* bytes, long size, REFERENCE_TIME start, REFERENCE_TIME stop,
                 const AM_MEDIA_TYPE* attach = nullptr);
    HRESULT Push(int pin, const SampleSpec& spec);
    HRESULT PushMultiple(int pin, const std::vector<SampleSpec>& specs, long* processed);
    HRESULT EndOfStream(int pin);
    HRESULT BeginFlush(int pin);
    HRESULT EndFlush(int pin);
    HRESULT NewSegment(int pin, REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
    // Begins a flush on every connected pin, then ends it on every one.
    void FlushAll();

    // Rounds of one buffer on every pin in turn, flat out, as an interleaving
    // splitter sends them; false when a sample met a failure other than a
    // refusal (E_NOINTERFACE, as the switcher answers an inactive track).
    bool PushBuffers(long rounds);
    // The same with each pin's held buffer; HoldBuffers first, while running.
    bool HoldBuffers();
    bool PushHeldBuffers(long rounds);
    // Sums of the pins' flat-out counts.
    long Accepted() const;
    long Refused() const;
    void ResetCounts();
    // Whether p lies in a buffer that any pin filled with its pattern.
    bool OwnsMemory(const BYTE* p) const;
    // Set while stopped: every pin pushes pattern samples from a thread of its own.
    void SetPushing(bool pushing);

private:
    explicit TestSource(const TestSourceOptions& options);
    bool Rounds(long rounds, HRESULT (TestSourcePin::*send)());

    CCritSec m_lock;
    TestSourceOptions m_options;
    FakeSwitcherControl m_fakeControl;
    FileSourceName m_fileSource;
    std::vector<std::unique_ptr<TestSourcePin>> m_pins;
};

// A sample of the given bytes, for tables of samples.
SampleSpec Sample(std::vector<BYTE> bytes, REFERENCE_TIME start = 0, REFERENCE_TIME stop = 0,
                  const AM_MEDIA_TYPE* attach = nullptr);

}  // namespace qxtest
