#pragma once
#include <dshow.h>

namespace qxtest {

// Puts a Null Renderer in the place of every filter of the graph that has
// inputs and no outputs (the renderers RenderFile chose), so that a run needs
// neither a sound device nor a window. Returns the first failure.
HRESULT ReplaceRenderersWithNullRenderers(IGraphBuilder* graph);

// A Null Renderer added to the graph and connected to this output pin.
HRESULT ConnectToNullRenderer(IGraphBuilder* graph, IPin* output);

}  // namespace qxtest
