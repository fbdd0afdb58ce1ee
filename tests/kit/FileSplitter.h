#pragma once
#include "tests/kit/ComRef.h"
#include <dshow.h>
#include <string>

namespace qxtest {

// Wine's File Source (Async) on a file and a splitter of the class asked for
// (its AVI splitter unless told), added to the graph as "Reader" and "AVI
// Splitter" or "Splitter" (before any switcher, so that the switcher finds
// the file source when its pins are asked for) and connected. A failure
// names its step in *failedStep.
HRESULT AddFileAndSplitter(IGraphBuilder* graph, const std::wstring& file, ComRef<IBaseFilter>* reader,
                           ComRef<IBaseFilter>* splitter, std::string* failedStep,
                           REFCLSID splitterClass = CLSID_AviSplitter);

}  // namespace qxtest
