#pragma once
#include "tests/kit/ComRef.h"
#include <dshow.h>

namespace qxtest {

// A filter graph of the DirectShow runtime (Wine's), for tests that need a
// real graph: the switcher's output connects only inside one, and the graph
// carries the switcher's events. Release stops it first, so that the graph
// can disconnect its filters.
class TestGraph {
public:
    TestGraph() = default;
    ~TestGraph() { Release(); }
    TestGraph(const TestGraph&) = delete;
    TestGraph& operator=(const TestGraph&) = delete;

    HRESULT Create();
    void Release();
    explicit operator bool() const { return static_cast<bool>(m_graph); }

    IGraphBuilder* Builder() const { return m_graph.Get(); }
    HRESULT Add(IBaseFilter* filter, const wchar_t* name);
    // IFilterGraph::ConnectDirect: no filters are brought in.
    HRESULT Connect(IPin* output, IPin* input, const AM_MEDIA_TYPE* mt = nullptr);
    // Disconnects both ends through the graph.
    HRESULT Disconnect(IPin* output, IPin* input);

    // State changes through IMediaControl; each waits until the graph is there.
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();

    // The next event in the graph's queue within the wait, or false.
    bool NextEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long waitMs);
    // Whether an event with this code is queued (others are taken on the way).
    bool HasEvent(long code, LONG_PTR* param1 = nullptr, long waitMs = 0);

private:
    HRESULT WaitForState();

    ComRef<IGraphBuilder> m_graph;
};

}  // namespace qxtest
