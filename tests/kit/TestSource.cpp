/*
 * Builds a DirectShow source filter with one output pin per requested media type and forwards the
 * tests' calls to those pins. Create copies the filter-wide options into each pin's settings and
 * can tie a seek on any pin to a flush of all. The senders that take a pin index return that pin's
 * answer, or E_INVALIDARG when the index is out of range; the others walk the pins in order.
 * Buffers and counts live in the pins, which share the filter's lock.
 */
#include "tests/kit/TestSource.h"
#include "tests/kit/SwitcherIds.h"
#include <new>
#include <string>

namespace qxtest {

namespace {
const CLSID kClsidTestSource = {0x7d0c1a56, 0x3b2e, 0x4f61, {0x9a, 0x40, 0x15, 0x6e, 0x2c, 0x81, 0xd3, 0x01}};
}

TestSource::TestSource(const TestSourceOptions& options)
    : CBaseFilter(L"TestSource", nullptr, &m_lock, kClsidTestSource),
      m_options(options),
      m_fakeControl(static_cast<IBaseFilter*>(this)),
      m_fileSource(static_cast<IBaseFilter*>(this), options.fileName)
{
}

TestSource::~TestSource() = default;

ComRef<TestSource> TestSource::Create(const std::vector<CMediaType>& pinTypes, const TestSourceOptions& options)
{
    TestSource* source = new (std::nothrow) TestSource(options);
    if (!source)
        return {};
    // This reference owns the filter from here on: the failing returns below let it go along with
    // the pins built so far, and success hands it to the caller.
    ComRef<TestSource> ref = ComRef<TestSource>::Share(source);
    HRESULT hr = S_OK;
    try {
        // A pin's constructor reports failure through hr, so the loop stops at the first pin that
        // fails. Index 0 becomes "Source 1" with track 0.
        for (size_t i = 0; i < pinTypes.size() && SUCCEEDED(hr); i++) {
            std::wstring name = L"Source " + std::to_wstring(i + 1);
            TestSourcePinSettings settings;
            settings.allocator = options.allocator;
            settings.sampleBytes = options.sampleBytes;
            settings.leastBufferBytes = options.leastBufferBytes;
            settings.alignment = options.alignment;
            settings.listedFirst = options.listedFirst;
            settings.failedConnection = options.failedConnection;
            settings.track = static_cast<int>(i);
            source->m_pins.emplace_back(
                new TestSourcePin(source, &source->m_lock, &hr, name.c_str(), pinTypes[i], settings));
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr))
        return {};
    // The hook captures a plain pointer because the filter owns the pins; a counted reference held
    // by a pin would form a cycle and keep the filter alive.
    if (options.flushesOnSeek) {
        for (auto& pin : source->m_pins)
            pin->OnSeek([source] { source->FlushAll(); });
    }
    return ref;
}

// Two passes, so that the connected inputs have all been told to flush before the first is told to
// end. Answers are dropped, so an unconnected pin's VFW_E_NOT_CONNECTED does not keep the others
// from flushing.
void TestSource::FlushAll()
{
    for (auto& pin : m_pins)
        pin->SendBeginFlush();
    for (auto& pin : m_pins)
        pin->SendEndFlush();
}

// Two pins and two rounds send in the order 1, 2, 1, 2. The first failure returns at once, so
// later pins miss that round; zero rounds or no pins give true.
bool TestSource::Rounds(long rounds, HRESULT (TestSourcePin::*send)())
{
    for (long i = 0; i < rounds; i++) {
        for (const std::unique_ptr<TestSourcePin>& pin : m_pins) {
            HRESULT hr = (pin.get()->*send)();
            // S_FALSE also ends the rounds, although it is a success code: a flushing receiver
            // answers it for a sample it drops.
            if (hr != S_OK && hr != E_NOINTERFACE)
                return false;
        }
    }
    return true;
}

bool TestSource::PushBuffers(long rounds)
{
    return Rounds(rounds, &TestSourcePin::PushBuffer);
}

bool TestSource::HoldBuffers()
{
    for (const std::unique_ptr<TestSourcePin>& pin : m_pins) {
        if (FAILED(pin->HoldBuffer()))
            return false;
    }
    return true;
}

bool TestSource::PushHeldBuffers(long rounds)
{
    return Rounds(rounds, &TestSourcePin::PushHeld);
}

// The pins raise these counts without a lock, so read the sum from the sending thread or after it
// is done. Pattern samples are counted elsewhere and do not show up here.
long TestSource::Accepted() const
{
    long total = 0;
    for (const std::unique_ptr<TestSourcePin>& pin : m_pins)
        total += pin->Accepted();
    return total;
}

long TestSource::Refused() const
{
    long total = 0;
    for (const std::unique_ptr<TestSourcePin>& pin : m_pins)
        total += pin->Refused();
    return total;
}

void TestSource::ResetCounts()
{
    for (const std::unique_ptr<TestSourcePin>& pin : m_pins)
        pin->ResetCounts();
}

bool TestSource::OwnsMemory(const BYTE* p) const
{
    for (const std::unique_ptr<TestSourcePin>& pin : m_pins) {
        if (pin->OwnsMemory(p))
            return true;
    }
    return false;
}

void TestSource::SetPushing(bool pushing)
{
    for (const std::unique_ptr<TestSourcePin>& pin : m_pins)
        pin->SetPushing(pushing);
}

STDMETHODIMP TestSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (m_options.posesAsSwitcher && riid == kIidSwitcherControl)
        return GetInterface(static_cast<IUnknown*>(&m_fakeControl), ppv);
    if (!m_options.fileName.empty() && riid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(&m_fileSource), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int TestSource::GetPinCount()
{
    return PinCount();
}

CBasePin* TestSource::GetPin(int n)
{
    return Pin(n);
}

// The range is tested as int, before the cast: -1 turned into size_t would be a huge index. The
// pointer carries no reference and is good only while the filter lives.
TestSourcePin* TestSource::Pin(int index) const
{
    if (index < 0 || index >= PinCount())
        return nullptr;
    return m_pins[static_cast<size_t>(index)].get();
}

ComRef<IPin> TestSource::PinRef(int index) const
{
    TestSourcePin* pin = Pin(index);
    return ComRef<IPin>::Share(pin ? static_cast<IPin*>(pin) : nullptr);
}

HRESULT TestSource::Push(int pin, const void* bytes, long size, REFERENCE_TIME start, REFERENCE_TIME stop,
                         const AM_MEDIA_TYPE* attach)
{
    if (!bytes && size > 0)
        return E_POINTER;
    if (size < 0)
        return E_INVALIDARG;
    const BYTE* first = static_cast<const BYTE*>(bytes);
    return Push(pin, Sample(std::vector<BYTE>(first, first + size), start, stop, attach));
}

HRESULT TestSource::Push(int pin, const SampleSpec& spec)
{
    TestSourcePin* p = Pin(pin);
    return p ? p->Push(spec) : E_INVALIDARG;
}

HRESULT TestSource::PushMultiple(int pin, const std::vector<SampleSpec>& specs, long* processed)
{
    TestSourcePin* p = Pin(pin);
    return p ? p->PushMultiple(specs, processed) : E_INVALIDARG;
}

HRESULT TestSource::EndOfStream(int pin)
{
    TestSourcePin* p = Pin(pin);
    return p ? p->SendEndOfStream() : E_INVALIDARG;
}

HRESULT TestSource::BeginFlush(int pin)
{
    TestSourcePin* p = Pin(pin);
    return p ? p->SendBeginFlush() : E_INVALIDARG;
}

HRESULT TestSource::EndFlush(int pin)
{
    TestSourcePin* p = Pin(pin);
    return p ? p->SendEndFlush() : E_INVALIDARG;
}

HRESULT TestSource::NewSegment(int pin, REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    TestSourcePin* p = Pin(pin);
    return p ? p->SendNewSegment(start, stop, rate) : E_INVALIDARG;
}

TestSourceOptions InsistsOnItsAllocators()
{
    TestSourceOptions options;
    options.allocator = SourceAllocator::Insisted;
    return options;
}

// Both sizes are set because a negotiated allocator is asked for the larger of the two:
// FlatOut(4000) with leastBufferBytes left at 16384 would ask for 16384-byte buffers.
TestSourceOptions FlatOut(long bytes)
{
    TestSourceOptions options;
    options.sampleBytes = bytes;
    options.leastBufferBytes = bytes;
    return options;
}

SampleSpec Sample(std::vector<BYTE> bytes, REFERENCE_TIME start, REFERENCE_TIME stop, const AM_MEDIA_TYPE* attach)
{
    SampleSpec spec;
    spec.bytes = std::move(bytes);
    spec.start = start;
    spec.stop = stop;
    spec.attach = attach;
    return spec;
}

}  // namespace qxtest
