#pragma once
#include "tests/kit/TestSourcePin.h"
#include <map>
#include <vector>

namespace qxtest {

// What one pin of the own-allocator source saw of its samples.
struct OwnAllocatorPinCounts {
    std::vector<long> accepted;  // sequence numbers answered S_OK, in order
    long refused = 0;            // answered E_NOINTERFACE
    long failed = 0;             // any other answer
    // Times a buffer of the pin's own allocator held other bytes than the pin
    // wrote last: someone else wrote into it.
    long foreignWrites = 0;
};

// A source pin that insists on an allocator of its own, as some splitters
// do: its DecideAllocator does not ask the input for one, makes a memory
// allocator of 3 buffers of 100 ms of its track's format, aligned to its
// audio block, and notifies the input of it. It sends buffers of that allocator, each filled whole with
// its track's pattern (TrackPattern) and timed by its sequence number: one
// per SendNext on the test's thread, or, while pushing is set, from a thread
// of its own that each start from stopped begins and stopping ends.
class OwnAllocatorPin : public TestSourcePin {
public:
    static const REFERENCE_TIME kSampleDuration = 1000000;  // 100 ms

    OwnAllocatorPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const CMediaType& type,
                    int track);
    ~OwnAllocatorPin() override;

    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // One sample downstream; the downstream answer, or the allocator's
    // failure when no buffer was had.
    HRESULT SendNext();
    // Set while stopped: from the next start on, a thread of the pin pushes.
    void SetPushing(bool pushing) { m_pushing = pushing; }

    int Track() const { return m_track; }
    long SampleBytes() const { return m_bytes; }
    // Whether p lies in a buffer of this pin's allocator, as committed now.
    bool OwnsMemory(const BYTE* p) const;
    OwnAllocatorPinCounts Counts() const;
    long Sent() const;
    // Since the last start from stopped.
    long SentSinceStart() const;
    long AcceptedSinceStart() const;

private:
    struct Written {
        long size = 0;
        std::vector<BYTE> bytes;
    };

    HRESULT Send(IMemInputPin* receiver, bool* gotBuffer);
    void CheckUnchanged(BYTE* data);
    void StopPushing();
    static DWORD WINAPI PushLoop(void* context);

    int m_track;
    long m_bytes;
    long m_align;
    volatile bool m_pushing = false;
    long m_sequence = 0;  // one sender at a time: the test's thread or the pin's
    HANDLE m_stop = nullptr;
    HANDLE m_thread = nullptr;
    IMemInputPin* m_threadReceiver = nullptr;

    mutable CCritSec m_recordLock;  // the pushing thread records, the test reads
    std::map<BYTE*, Written> m_written;  // this commit's buffers, as last written
    OwnAllocatorPinCounts m_counts;
    long m_sent = 0;
    long m_sentSinceStart = 0;
    long m_acceptedSinceStart = 0;
};

}  // namespace qxtest
