#pragma once
#include "tests/kit/ComRef.h"
#include <dshow.h>
#include <string>
#include <vector>

namespace qxtest {

// When the switcher's output meets its renderer, relative to its inputs:
// what decides which allocators the upstream streams are handed.
enum class OutputOrder {
    AfterFirstInput,  // RenderFile's order: the first stream, the renderer, then the rest
    AfterAllInputs,
    BeforeInputs,
};

const char* OrderName(OutputOrder order);

// Where the streams that do not play go in a graph without the switcher.
enum class OtherStreams { OwnRenderers, Refused };

// Wine's File Source (Async) and AVI splitter on a file, every audio stream
// into one switcher and the switcher into a renderer, connected in a chosen
// order; or, without a switcher, the first stream into the renderer and each
// other one into a renderer of its own or a sink that refuses its samples as
// the switcher refuses a track that is not playing.
class OrderedSwitcherGraph {
public:
    OrderedSwitcherGraph() = default;
    ~OrderedSwitcherGraph() { Release(); }
    OrderedSwitcherGraph(const OrderedSwitcherGraph&) = delete;
    OrderedSwitcherGraph& operator=(const OrderedSwitcherGraph&) = delete;

    // renderer: the class of the audio renderer (the DirectSound renderer, the
    // Null Renderer). A null switcher builds the graph without one.
    HRESULT Build(IBaseFilter* switcher, const std::wstring& file, OutputOrder order, REFCLSID renderer,
                  std::string* failedStep, OtherStreams others = OtherStreams::Refused);

    IGraphBuilder* Builder() const { return m_graph.Get(); }
    IMediaControl* Control() const { return m_control.Get(); }
    int ConnectedStreams() const { return m_streams; }

    void Release();

private:
    HRESULT AddRenderer(REFCLSID renderer, ComRef<IPin>* input, std::string* failedStep);
    HRESULT AddRefusingSink(ComRef<IPin>* input, std::string* failedStep);
    HRESULT ConnectOutput(IBaseFilter* switcher, REFCLSID renderer, const AM_MEDIA_TYPE* type,
                          std::string* failedStep);

    ComRef<IGraphBuilder> m_graph;
    ComRef<IMediaControl> m_control;
    ComRef<IBaseFilter> m_reader;
    ComRef<IBaseFilter> m_splitter;
    std::vector<ComRef<IBaseFilter>> m_renderers;
    std::vector<ComRef<IBaseFilter>> m_sinks;
    int m_streams = 0;
};

}  // namespace qxtest
