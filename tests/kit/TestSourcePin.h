#pragma once
#include "BaseOutputPin.h"
#include "tests/kit/SeekingRecorder.h"
#include "tests/kit/StreamNameBag.h"
#include "tests/kit/TestSample.h"
#include <map>
#include <vector>

namespace qxtest {

// Where a test source pin's allocator comes from.
enum class SourceAllocator {
    // As any output pin: the input's when it offers one, else a memory
    // allocator of the pin's making.
    Negotiated,
    // One of its own, as some splitters insist on: the input is not asked for
    // its allocator, only told of the pin's.
    Insisted,
};

// How one test source pin negotiates and fills its buffers.
struct TestSourcePinSettings {
    SourceAllocator allocator = SourceAllocator::Negotiated;
    // The bytes of every allocator sample the pin fills (SendNext,
    // PushBuffer); 0: 100 ms of the pin's format, in whole audio blocks.
    long sampleBytes = 0;
    // The least buffer size a negotiated allocator is asked for (or
    // sampleBytes when that is set and larger): big enough for any sample a
    // test sends, should the switcher copy it.
    long leastBufferBytes = 16384;
    // The buffers' alignment; 0: the format's audio block for an insisted
    // allocator (12 bytes for 16-bit 5.1), 1 for a negotiated one.
    long alignment = 0;
    // The track that the pin's pattern samples name.
    int track = 0;
    // Types the pin lists before its own and accepts as well, as Wine's
    // splitter lists decoded Vorbis as float before the PCM it connects with.
    std::vector<CMediaType> listedFirst;
    // The connection, counted from 1, that the pin fails once its downstream
    // pin has taken it: an upstream that agrees to a type and then will not
    // connect with it. 0: none.
    int failedConnection = 0;
};

// What a pin saw of its pattern samples.
struct PatternCounts {
    std::vector<long> accepted;  // sequence numbers answered S_OK, in order
    long refused = 0;            // answered E_NOINTERFACE
    long failed = 0;             // any other answer
    // Times a buffer of the pin's allocator held other bytes than the pin
    // wrote last: someone else wrote into it.
    long foreignWrites = 0;
};

// One output pin of a test source. It offers and accepts exactly its media
// type (and those its settings list first), records the seeks it is asked
// for, and returns the downstream pin's answer to whatever it sends
// unchanged. It sends
// - samples of the test's making, apart from any allocator, in any state
//   (Push, PushMultiple), and the stream's events;
// - flat out, buffers of its allocator stamped one after another and left as
//   they are, as a file reader's pin does (PushBuffer, PushHeld);
// - pattern samples: buffers of its allocator filled whole with its track's
//   pattern (TrackPattern), timed 100 ms each by sequence number, and checked
//   for writes by anyone else; one per SendNext, or, while pushing is set,
//   from a thread of its own that each start from stopped begins and
//   stopping ends (TestSourcePinBuffers.cpp).
class TestSourcePin : public CBaseOutputPin {
public:
    static const REFERENCE_TIME kSampleDuration = 1000000;  // of a pattern sample: 100 ms

    TestSourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const CMediaType& type,
                  const TestSourcePinSettings& settings = {});
    ~TestSourcePin() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    HRESULT Push(const SampleSpec& spec);
    HRESULT PushMultiple(const std::vector<SampleSpec>& specs, long* processed);
    HRESULT SendEndOfStream();
    HRESULT SendBeginFlush();
    HRESULT SendEndFlush();
    HRESULT SendNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // One buffer of the allocator downstream, flat out.
    HRESULT PushBuffer();
    // The same with one buffer taken once and sent again and again: the
    // delivery path alone, without the allocator's round trip per sample.
    // HoldBuffer while running; stopping gives the buffer back.
    HRESULT HoldBuffer();
    HRESULT PushHeld();
    // PushBuffer's and PushHeld's answers: S_OK, and any other.
    long Accepted() const { return m_accepted; }
    long Refused() const { return m_refused; }
    void ResetCounts() { m_accepted = m_refused = 0; }

    // One pattern sample downstream; the downstream answer, or the
    // allocator's failure when no buffer was had.
    HRESULT SendNext();
    // Set while stopped: from the next start on, a thread of the pin pushes
    // pattern samples.
    void SetPushing(bool pushing) { m_pushing = pushing; }
    int Track() const { return m_settings.track; }
    long SampleBytes() const { return m_sampleBytes; }
    // Whether p lies in a buffer of this pin's allocator that it filled, as committed now.
    bool OwnsMemory(const BYTE* p) const;
    PatternCounts Counts() const;
    long Sent() const;
    // Since the last start from stopped.
    long SentSinceStart() const;
    long AcceptedSinceStart() const;

    const CMediaType& OfferedType() const { return m_type; }
    // Connections this pin has completed, reconnections included.
    int CompletedConnections() const { return m_completedConnections; }
    std::vector<SeekCall> SeekCalls() const { return m_seeking.Calls(); }
    void OnSeek(std::function<void()> hook) { m_seeking.OnSeek(std::move(hook)); }
    // From now on the pin offers IPropertyBag with this stream name, as a
    // splitter's pin may; set before the pin connects.
    void ReportStreamName(const std::wstring& name);

private:
    struct Written {
        long size = 0;
        std::vector<BYTE> bytes;
    };

    // The peer's IMemInputPin with a reference, taken under the pin lock;
    // samples are then sent without holding it.
    IMemInputPin* Receiver();
    IPin* Peer();
    // A buffer of the agreed allocator, timed from start, its length the pin's sample size.
    HRESULT TakeBuffer(REFERENCE_TIME start, REFERENCE_TIME duration, IMediaSample** sample);
    HRESULT DeliverCounted(IMediaSample* sample);
    HRESULT SendPattern(IMemInputPin* receiver, bool* gotBuffer);
    void CheckUnchanged(BYTE* data);
    void StopPushing();
    static DWORD WINAPI PushLoop(void* context);

    CMediaType m_type;
    TestSourcePinSettings m_settings;
    long m_sampleBytes;
    long m_alignment;
    SeekingRecorder m_seeking;
    StreamNameBag m_nameBag;
    bool m_reportsStreamName = false;
    volatile LONG m_completedConnections = 0;
    volatile LONG m_connections = 0;  // every connection the downstream pin took

    // Flat-out sending: one thread at a time.
    REFERENCE_TIME m_bufferDuration;
    REFERENCE_TIME m_next = 0;
    long m_accepted = 0;
    long m_refused = 0;
    IMediaSample* m_pHeld = nullptr;

    // Pattern samples.
    volatile bool m_pushing = false;
    long m_sequence = 0;  // one sender at a time: the test's thread or the pin's
    HANDLE m_stop = nullptr;
    HANDLE m_thread = nullptr;
    IMemInputPin* m_threadReceiver = nullptr;
    mutable CCritSec m_recordLock;  // the pushing thread records, the test reads
    std::map<BYTE*, Written> m_written;  // this commit's buffers, as last filled
    PatternCounts m_counts;
    long m_sent = 0;
    long m_sentSinceStart = 0;
    long m_acceptedSinceStart = 0;
};

}  // namespace qxtest
