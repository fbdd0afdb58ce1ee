#pragma once
#include "tests/kit/RecordingSink.h"
#include <memory>

class CPosPassThru;

namespace qxtest {

// A recording sink that pauses as a renderer does: paused, its state stays
// intermediate until a sample or the end of the stream has come since the
// pause began or since the last flush. Like a renderer it is where the graph's
// seeks enter: it passes them to its upstream pin. Samples are taken at once,
// in every state but stopped, so that a test can push them from its own thread.
class PrerollSink : public RecordingSink {
public:
    static ComRef<PrerollSink> Create();
    ~PrerollSink() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;

private:
    class Pin;
    class MiscFlags;
    PrerollSink();
    void Prerolled();
    void Flushed();

    HANDLE m_prerolled = nullptr;  // set while nothing holds a pause back
    std::unique_ptr<CPosPassThru> m_seeking;
    std::unique_ptr<MiscFlags> m_flags;
};

}  // namespace qxtest
