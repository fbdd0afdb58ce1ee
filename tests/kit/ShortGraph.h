#pragma once
#include <dshow.h>
#include <string>

#include "tests/kit/TestGraph.h"

namespace qxtest {

// Under load Wine's graph builder now and then fails to put a DirectSound
// renderer on a stream: without the switcher RenderFile then leaves a stream
// of a three-track file unrendered (VFW_S_PARTIAL_RENDER) in about a third of
// the rounds (tools/render-count), and with the switcher it gives up on the
// switcher for that stream and renders it into a renderer of its own, or
// leaves it out. Tests that need every stream in the switcher build such a
// graph themselves and say so, rather than fail or pass by chance.

// What RenderFile made of a file whose every audio stream should go into one
// switcher.
struct SwitcherStreams {
    int streams = 0;       // the splitter's audio streams
    int intoSwitcher = 0;  // of those, the ones connected to the switcher
    int switchers = 0;
    bool outputConnected = false;
    // The class of the splitter RenderFile chose for the file, which a graph
    // built again takes too (Matroska and MP4 have no AVI splitter).
    CLSID splitter = CLSID_AviSplitter;
    // Every stream in the one switcher, its output connected when it has any.
    bool Whole() const { return switchers == 1 && intoSwitcher == streams && (streams == 0 || outputConnected); }
    // What a test says when it builds the graph itself; empty for a whole graph.
    std::string ShortNote() const;
};

// Counts them; the splitter is the filter behind the graph's File Source (Async).
SwitcherStreams CountSwitcherStreams(IGraphBuilder* graph, REFCLSID switcherClass);

// Builds in an empty graph what RenderFile builds of such a file, in its
// order: Wine's File Source (Async) and a splitter of that class, a switcher
// of that class, the first audio stream into it, its output rendered, then
// the other audio streams; a video stream is rendered too. A failure names
// its step.
HRESULT BuildSwitcherGraph(IGraphBuilder* graph, const std::wstring& file, REFCLSID switcherClass,
                           std::string* failedStep, REFCLSID splitterClass = CLSID_AviSplitter);

// What a test takes where it needs every stream of a file in one switcher.
struct SwitcherGraph {
    HRESULT rendered = E_UNEXPECTED;  // what RenderFile returned
    SwitcherStreams made;             // what RenderFile made
    std::string shortNote;            // why the graph was built again; empty when RenderFile's stands
    HRESULT hr = E_UNEXPECTED;        // S_OK: the graph holds one switcher, every stream in it
    std::string failedStep;           // where RenderFile, or building it again, failed
};

// RenderFile of the file into a graph made for it (any graph the TestGraph
// held goes first). Where RenderFile made the graph short, or
// OwnGraphRequested(), the graph is made again and built in RenderFile's
// order with the splitter RenderFile chose, and the test's output says
// "[ short ]" and why.
SwitcherGraph RenderIntoOneSwitcher(TestGraph& graph, const std::wstring& file, REFCLSID switcherClass);

// The splitter's streams into a switcher already in the graph, in
// RenderFile's order: each audio stream into a free input, the switcher's
// output rendered after the first; a stream the switcher does not take, and
// every other stream, rendered as the graph builder will. *intoSwitcher
// counts the streams the switcher took; a failure names its step.
//
// With platformNote: when no renderer takes the switcher's output, the first
// stream is taken out of the switcher and rendered alone; when that fails
// too, Wine has no audio renderer to give at the moment, with no switcher in
// the path, and the switcher's output goes into a Null Renderer, as
// *platformNote says. When the stream alone renders, the failure stands.
HRESULT ConnectStreamsToSwitcher(IGraphBuilder* graph, IBaseFilter* splitter, IBaseFilter* switcher,
                                 int* intoSwitcher, std::string* failedStep, std::string* platformNote = nullptr);

// Whether QX_OWN_GRAPH asks a test to take its own graph where it would take
// RenderFile's, to show that the two are judged alike.
bool OwnGraphRequested();

}  // namespace qxtest
