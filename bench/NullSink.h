#pragma once
#include "BaseFilter.h"
#include "BaseInputPin.h"
#include "tests/kit/ComRef.h"
#include <memory>

namespace qxbench {

// Input pin of the null sink: the base pin's streaming check and reading of
// the sample's properties, which every base-class renderer does, and nothing
// more.
class NullSinkPin : public CBaseInputPin {
public:
    NullSinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override { return S_OK; }

    long Received() const { return m_received; }
    void ResetCount() { m_received = 0; }

private:
    long m_received = 0;  // the bench pushes from one thread
};

// A renderer that discards what it receives and has no clock: the reference
// that a filter's cost is measured against.
class NullSink : public CBaseFilter {
public:
    static qxtest::ComRef<NullSink> Create();
    ~NullSink() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    NullSinkPin* Input() const { return m_pin.get(); }
    qxtest::ComRef<IPin> InputRef() const;

private:
    NullSink();

    CCritSec m_lock;
    std::unique_ptr<NullSinkPin> m_pin;
};

}  // namespace qxbench
