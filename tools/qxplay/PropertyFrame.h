#pragma once
#include <windows.h>
#include <dshow.h>

namespace qxplay {

// Runs the graph and shows the switcher's property pages in the standard OLE
// property frame on the current display, so that the user can switch tracks
// and edit their languages while the file plays. Returns when the user
// closes the frame; the graph is stopped then.
HRESULT ShowSwitcherPages(IGraphBuilder* graph);

}  // namespace qxplay
