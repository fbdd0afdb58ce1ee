#pragma once
#include "BaseFilter.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/RecordingSinkPin.h"
#include <memory>

namespace qxtest {

// Types a sink takes: PCM audio of any layout (the default), anything at all,
// or exactly one type.
TypeFilter AcceptsPcm();
TypeFilter AcceptsAnything();
TypeFilter AcceptsExactly(const AM_MEDIA_TYPE& type);

// A renderer-like filter with one input pin "In" that records everything
// arriving on it. Like a renderer it offers its own allocator.
class RecordingSink : public CBaseFilter {
public:
    static ComRef<RecordingSink> Create(TypeFilter accepts = AcceptsPcm());
    ~RecordingSink() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    RecordingSinkPin* Input() const { return m_pin.get(); }
    ComRef<IPin> InputRef() const;

    std::vector<ReceivedSample> Samples() const { return m_pin->Samples(); }
    std::vector<ReceivedSegment> Segments() const { return m_pin->Segments(); }
    int EndOfStreamCount() const { return m_pin->EndOfStreamCount(); }
    int BeginFlushCount() const { return m_pin->BeginFlushCount(); }
    int EndFlushCount() const { return m_pin->EndFlushCount(); }
    int ArrivalsWhileFlushing() const { return m_pin->ArrivalsWhileFlushing(); }

private:
    RecordingSink();

    CCritSec m_lock;
    std::unique_ptr<RecordingSinkPin> m_pin;
};

}  // namespace qxtest
