#pragma once
#include "BaseInputPin.h"
#include "tests/kit/ReceivedSample.h"
#include <functional>
#include <vector>

namespace qxtest {

using TypeFilter = std::function<bool(const AM_MEDIA_TYPE&)>;

// Input pin of the recording sink. It takes every sample that arrives while
// the sink streams, whatever type is attached to it: judging in-band types is
// the business of the filter under test, and the sink is there to show what
// that filter let through.
class RecordingSinkPin : public CBaseInputPin {
public:
    RecordingSinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, TypeFilter accepts);

    HRESULT CheckMediaType(const CMediaType* pmt) override;

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    std::vector<ReceivedSample> Samples() const;
    std::vector<ReceivedSegment> Segments() const;
    int EndOfStreamCount() const;
    int BeginFlushCount() const;
    int EndFlushCount() const;
    // Samples that arrived while the pin was flushing: answered S_FALSE and
    // not kept, as a renderer drops them.
    int ArrivalsWhileFlushing() const;
    void ClearRecords();

private:
    TypeFilter m_accepts;
    mutable CCritSec m_recordLock;  // apart from the filter lock: streaming threads record here
    std::vector<ReceivedSample> m_samples;
    std::vector<ReceivedSegment> m_segments;
    int m_endOfStreams = 0;
    int m_beginFlushes = 0;
    int m_endFlushes = 0;
    int m_arrivalsWhileFlushing = 0;
};

}  // namespace qxtest
