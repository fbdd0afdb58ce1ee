#pragma once
#include "tests/kit/SingleTypeOutputPin.h"
#include "tests/kit/SeekingRecorder.h"
#include "tests/kit/StreamNameBag.h"
#include "tests/kit/TestSample.h"
#include <vector>

namespace qxtest {

// One output pin of a test source: it offers and accepts exactly its media
// type, negotiates an allocator as any output pin does, and sends what the
// test asks for, returning the downstream pin's answer unchanged.
class TestSourcePin : public SingleTypeOutputPin {
public:
    TestSourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const CMediaType& type);

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CompleteConnect(IPin* receivePin) override;

    HRESULT Push(const SampleSpec& spec);
    HRESULT PushMultiple(const std::vector<SampleSpec>& specs, long* processed);
    HRESULT SendEndOfStream();
    HRESULT SendBeginFlush();
    HRESULT SendEndFlush();
    HRESULT SendNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // Connections this pin has completed, reconnections included.
    int CompletedConnections() const { return m_completedConnections; }
    std::vector<SeekCall> SeekCalls() const { return m_seeking.Calls(); }
    void OnSeek(std::function<void()> hook) { m_seeking.OnSeek(std::move(hook)); }
    // From now on the pin offers IPropertyBag with this stream name, as a
    // splitter's pin may; set before the pin connects.
    void ReportStreamName(const std::wstring& name);

protected:
    // The peer's IMemInputPin with a reference, taken under the pin lock;
    // samples are then sent without holding it.
    IMemInputPin* Receiver();

private:
    IPin* Peer();

    SeekingRecorder m_seeking;
    StreamNameBag m_nameBag;
    bool m_reportsStreamName = false;
    volatile LONG m_completedConnections = 0;
};

}  // namespace qxtest
