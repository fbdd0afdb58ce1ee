#pragma once
#include "BaseFilter.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/OwnAllocatorPin.h"
#include <memory>
#include <vector>

namespace qxtest {

// A source with one OwnAllocatorPin per given track type ("Source 1",
// "Source 2", ...; track numbers 0, 1, ...): every pin insists on buffers of
// its own, fit to its track's format.
class OwnAllocatorSource : public CBaseFilter {
public:
    static ComRef<OwnAllocatorSource> Create(const std::vector<CMediaType>& trackTypes);
    ~OwnAllocatorSource() override;

    int GetPinCount() override { return PinCount(); }
    CBasePin* GetPin(int n) override { return Pin(n); }

    int PinCount() const { return static_cast<int>(m_pins.size()); }
    OwnAllocatorPin* Pin(int index) const;
    ComRef<IPin> PinRef(int index) const;
    // Whether p lies in a buffer of any of the pins' allocators.
    bool OwnsMemory(const BYTE* p) const;
    // Set while stopped: every pin pushes from a thread of its own.
    void SetPushing(bool pushing);

private:
    OwnAllocatorSource();

    CCritSec m_lock;
    std::vector<std::unique_ptr<OwnAllocatorPin>> m_pins;
};

}  // namespace qxtest
