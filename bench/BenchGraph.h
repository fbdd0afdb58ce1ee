#pragma once
#include "tests/kit/ComRef.h"
#include "tests/kit/TestGraph.h"
#include "tests/kit/TestSink.h"
#include "tests/kit/TestSource.h"
#include <string>
#include <vector>

namespace qxbench {

// Platform filters that benches compare against (qedit's, present in Wine).
extern "C" const CLSID CLSID_SampleGrabber;
extern "C" const CLSID CLSID_NullRenderer;

// The PCM type every bench track carries, and the size of one sample: 1024
// frames of 44.1 kHz stereo, as a splitter hands out.
CMediaType BenchPcmType();
const long kBenchSampleBytes = 4096;

// The benches' upstream: one pin per track ("Source 1", ...) of that type,
// each sending buffers of that size flat out from the bench's thread, as
// fast as the graph takes them, like a file reader's pins.
qxtest::ComRef<qxtest::TestSource> MakeFlatOutSource(int tracks);

// A renderer that discards what it receives and has no clock, doing the base
// pin's checks that every base-class renderer does, and counting: the
// reference that a filter's cost is measured against.
qxtest::ComRef<qxtest::TestSink> MakeNullSink();

// A graph of the runtime (Wine's) with the benches' filters in it. Every
// call records the first failure with what it was doing, so that a bench
// can report why a figure was not measured.
class BenchGraph {
public:
    BenchGraph() = default;
    ~BenchGraph() = default;
    BenchGraph(const BenchGraph&) = delete;
    BenchGraph& operator=(const BenchGraph&) = delete;

    bool Create();
    // Without a reference clock nothing waits for its time: the graph runs
    // as fast as the samples are pushed.
    bool RemoveClock();
    bool Add(IBaseFilter* filter, const wchar_t* name);
    // Out of the graph, disconnected on the way.
    bool Remove(IBaseFilter* filter);
    bool Connect(IPin* output, IPin* input, const char* what);
    bool Run();
    void Stop() { m_graph.Stop(); }

    // A switcher from the module beside the program, in the graph.
    qxtest::ComRef<IBaseFilter> AddSwitcher(const wchar_t* name);
    // A filter of the platform by class, in the graph.
    qxtest::ComRef<IBaseFilter> AddPlatformFilter(REFCLSID clsid, const wchar_t* name);
    // Every track of the source into the switcher: track 1 into the first
    // input, each further one into the free input at the end.
    bool ConnectTracks(qxtest::TestSource* source, IBaseFilter* switcher);
    // The filter's output pin (the first pin with that direction).
    qxtest::ComRef<IPin> OutputOf(IBaseFilter* filter, const char* what);
    qxtest::ComRef<IPin> InputOf(IBaseFilter* filter, const char* what);

    IGraphBuilder* Builder() const { return m_graph.Builder(); }
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& what, HRESULT hr);

    qxtest::TestGraph m_graph;
    std::string m_error;
};

}  // namespace qxbench
