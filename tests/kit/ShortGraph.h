#pragma once
#include <dshow.h>
#include <string>

namespace qxtest {

// Under load Wine's graph builder now and then fails to put a DirectSound
// renderer on a stream: without the switcher RenderFile then leaves a stream
// of a three-track file unrendered (VFW_S_PARTIAL_RENDER) in about a third of
// the rounds (tools/render-count), and with the switcher it gives up on the
// switcher for that stream and renders it into a renderer of its own, or
// leaves it out. Tests that need every stream in the switcher finish such a
// graph themselves and say so, rather than fail or pass by chance.

// What RenderFile left of a graph that should carry every audio stream of
// the file's splitter into one switcher, and what was done to finish it.
struct ShortGraphRepair {
    int streams = 0;        // the splitter's audio streams
    int intoSwitcher = 0;   // of those, the ones RenderFile connected to the switcher
    bool switcherAdded = false;
    bool outputRendered = false;
    // Empty when RenderFile built the whole graph; else what was short and what the test did.
    std::string Note() const;
};

// Connects each audio stream of the splitter (the filter behind the graph's
// File Source (Async)) that does not end in the switcher to a free input of
// it, taking the stream from the filter RenderFile gave it instead, which
// leaves the graph once nothing of it is connected. With no switcher in the
// graph one of switcherClass is added; an unconnected switcher output is
// rendered. A failure names its step.
HRESULT CompleteSwitcherGraph(IGraphBuilder* graph, REFCLSID switcherClass, ShortGraphRepair* repair,
                              std::string* failedStep);

}  // namespace qxtest
