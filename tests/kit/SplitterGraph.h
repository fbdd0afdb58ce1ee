#pragma once
#include "tests/kit/ComRef.h"
#include "tests/kit/SampleLog.h"
#include <dshow.h>
#include <qedit.h>
#include <string>
#include <vector>

namespace qxtest {

// The layout of one audio stream, by which a test picks the splitter's pins:
// Wine's splitter numbers its audio pins in a different order from run to run.
struct WaveLayout {
    DWORD sampleRate;
    WORD channels;
};

// What a player's graph holds for an AVI file, built by hand so that the
// switcher's output ends in a Sample Grabber that logs every delivered
// sample, and a Null Renderer: Wine's File Source (Async) and AVI splitter,
// the switcher, the grabber and the renderer; a video stream, when the file
// has one, goes to a Null Renderer of its own.
class SplitterGraph {
public:
    SplitterGraph() = default;
    ~SplitterGraph() { Release(); }
    SplitterGraph(const SplitterGraph&) = delete;
    SplitterGraph& operator=(const SplitterGraph&) = delete;

    // The audio streams of those layouts are connected to the switcher in the
    // order given: the first becomes track 1. A failure says which step failed.
    HRESULT Build(IBaseFilter* switcher, const std::wstring& file, const std::vector<WaveLayout>& tracks,
                  std::string* failedStep);
    // The same graph without a switcher, to measure it against: the first of
    // the streams goes through the grabber, each other one into a Null
    // Renderer of its own, or, with refuseOthers, into a sink that refuses its
    // samples as the switcher refuses a track that is not playing.
    HRESULT BuildWithoutSwitcher(const std::wstring& file, const std::vector<WaveLayout>& tracks,
                                 std::string* failedStep, bool refuseOthers = false);

    IGraphBuilder* Builder() const { return m_graph.Get(); }
    IMediaControl* Control() const { return m_control.Get(); }
    IMediaSeeking* Seeking() const { return m_seeking.Get(); }
    const SampleLog& Log() const { return m_log; }

    // State changes that return once the graph has got there.
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();
    // The graph's current position, or -1 when it cannot say.
    LONGLONG Position() const;

    // Stops and lets go of the graph and every filter in it but the switcher,
    // which the caller owns. The sample log stays readable.
    void Release();

private:
    HRESULT WaitForState();
    // The graph, the reader with the file, the splitter, the grabber and its
    // renderer, and the switcher when there is one; reader and splitter connected.
    HRESULT BuildSource(const std::wstring& file, IBaseFilter* switcher, std::string* failedStep);
    // The splitter's output pins, asked for each time: a pin kept past the
    // splitter's life is not safe with Wine's splitter.
    std::vector<ComRef<IPin>> SplitterOutputs() const;
    // An unconnected splitter pin that offers that layout, or none.
    ComRef<IPin> FreeStream(const WaveLayout& track) const;
    HRESULT ConnectVideo(std::string* failedStep);
    HRESULT ConnectThroughGrabber(IPin* output, std::string* failedStep);

    ComRef<IGraphBuilder> m_graph;
    ComRef<IMediaControl> m_control;
    ComRef<IMediaSeeking> m_seeking;
    ComRef<IBaseFilter> m_reader;
    ComRef<IBaseFilter> m_splitter;
    ComRef<IBaseFilter> m_grabberFilter;
    ComRef<ISampleGrabber> m_grabber;
    ComRef<IBaseFilter> m_renderer;
    ComRef<IBaseFilter> m_videoRenderer;
    std::vector<ComRef<IBaseFilter>> m_trackRenderers;
    SampleLog m_log;
};

}  // namespace qxtest
