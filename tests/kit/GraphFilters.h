#pragma once
#include "tests/kit/ComRef.h"
#include <dshow.h>
#include <vector>

namespace qxtest {

// The filters of a graph that the runtime built, found by their class, and
// the one change the rendering tests make to such a graph.

std::vector<ComRef<IBaseFilter>> GraphFilters(IFilterGraph* graph);
// IPersist::GetClassID, or GUID_NULL.
CLSID ClassOf(IBaseFilter* filter);
std::vector<ComRef<IBaseFilter>> FiltersOfClass(IFilterGraph* graph, REFCLSID clsid);
// The filter a pin belongs to (QueryPinInfo), or none.
ComRef<IBaseFilter> OwnerOf(IPin* pin);

// Puts a filter in the place of the one that an output pin feeds: both ends
// are disconnected, the old filter leaves the graph, the new one joins it
// under the name given and the output connects straight to its input.
HRESULT ReplaceDownstream(IGraphBuilder* graph, IPin* output, IBaseFilter* replacement, IPin* replacementInput,
                          const wchar_t* name);

}  // namespace qxtest
