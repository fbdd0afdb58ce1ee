#pragma once
#include <dshow.h>

namespace qxtest {

// A graph without a reference clock: its renderers take every sample at once,
// so a file plays through as fast as its splitter reads it.
HRESULT RemoveClock(IGraphBuilder* graph);

// Takes the graph's events until EC_COMPLETE (S_OK) or an abort (the abort's
// HRESULT, E_FAIL if it carries none); E_ABORT when neither came in time. The
// last event code goes to *code when given.
HRESULT WaitForCompletion(IGraphBuilder* graph, DWORD timeoutMs, long* code = nullptr);

}  // namespace qxtest
