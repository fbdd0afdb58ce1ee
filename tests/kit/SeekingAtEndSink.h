#pragma once
#include "BaseFilter.h"
#include "BaseInputPin.h"
#include "tests/kit/ComRef.h"
#include <atomic>
#include <functional>
#include <memory>

namespace qxtest {

// A renderer as Wine's are at end of stream: on the streaming thread that
// delivers the end, it asks its upstream pin for seeking and reads the stop
// position. Before asking it runs the test's hook, so that a test can make
// another thread act while the upstream filter is inside the delivery.
// Takes PCM audio; samples are accepted and dropped.
class SeekingAtEndSink : public CBaseFilter {
public:
    static ComRef<SeekingAtEndSink> Create(std::function<void()> beforeAsking);
    ~SeekingAtEndSink() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    ComRef<IPin> InputRef() const;

    int EndOfStreamCount() const { return m_endOfStreams.load(); }
    // What GetStopPosition on the upstream pin's seeking answered last.
    HRESULT StopPositionResult() const { return m_stopResult.load(); }

private:
    class InputPin;
    SeekingAtEndSink();
    void OnEndOfStream(IPin* upstream);

    CCritSec m_lock;
    std::unique_ptr<InputPin> m_pin;
    std::function<void()> m_beforeAsking;
    std::atomic<int> m_endOfStreams{0};
    std::atomic<HRESULT> m_stopResult{E_UNEXPECTED};
};

}  // namespace qxtest
