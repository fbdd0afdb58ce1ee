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
};

// A source filter with one output pin per given media type ("Source 1",
// "Source 2", ...). It has no thread of its own: a test calls Push and the
// other senders on the pin of its choice, and gets the downstream result.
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

private:
    explicit TestSource(const TestSourceOptions& options);
    IUnknown* SelfUnknown() { return static_cast<IBaseFilter*>(this); }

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
