#pragma once
#include "tests/kit/ComRef.h"
#include "tests/kit/SampleLog.h"
#include "tests/kit/SplitterGraph.h"
#include <dshow.h>
#include <qedit.h>
#include <string>
#include <vector>

namespace qxtest {

// The graph of SplitterGraph without the switcher, to measure it against:
// Wine's File Source (Async) and AVI splitter, the first of the asked audio
// streams through a Sample Grabber that logs it into a Null Renderer, every
// other one into a Null Renderer of its own.
class PlainSplitterGraph {
public:
    PlainSplitterGraph() = default;
    ~PlainSplitterGraph() { Release(); }
    PlainSplitterGraph(const PlainSplitterGraph&) = delete;
    PlainSplitterGraph& operator=(const PlainSplitterGraph&) = delete;

    // A failure says which step failed.
    HRESULT Build(const std::wstring& file, const std::vector<WaveLayout>& tracks, std::string* failedStep);

    IGraphBuilder* Builder() const { return m_graph.Get(); }
    IMediaControl* Control() const { return m_control.Get(); }
    IMediaSeeking* Seeking() const { return m_seeking.Get(); }
    const SampleLog& Log() const { return m_log; }

    // Returns once the graph runs.
    HRESULT Run();
    HRESULT Stop();

    // Stops and lets go of the graph and all its filters. The log stays readable.
    void Release();

private:
    HRESULT Add(REFCLSID clsid, const wchar_t* name, ComRef<IBaseFilter>* filter);

    ComRef<IGraphBuilder> m_graph;
    ComRef<IMediaControl> m_control;
    ComRef<IMediaSeeking> m_seeking;
    ComRef<ISampleGrabber> m_grabber;
    std::vector<ComRef<IBaseFilter>> m_filters;
    SampleLog m_log;
};

}  // namespace qxtest
