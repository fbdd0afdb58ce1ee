#pragma once
#include "BaseFilter.h"
#include "BaseInputPin.h"
#include "tests/kit/ComRef.h"
#include <memory>

namespace qxtest {

// A sink that answers every sample with E_NOINTERFACE, as the switcher answers
// the samples of a track that is not playing; its input takes PCM audio and
// offers an allocator of its own. The control of tests that must tell a hang
// of Wine's graph from the switcher's: the same streams refused the same way,
// with no switcher in the graph.
class RefusingSink : public CBaseFilter {
public:
    static ComRef<RefusingSink> Create();
    ~RefusingSink() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

private:
    class Pin : public CBaseInputPin {
    public:
        Pin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr);
        HRESULT CheckMediaType(const CMediaType* pmt) override;
        STDMETHODIMP Receive(IMediaSample* sample) override;
        STDMETHODIMP EndOfStream() override { return S_OK; }
    };

    RefusingSink();

    CCritSec m_lock;
    std::unique_ptr<Pin> m_pin;
};

}  // namespace qxtest
