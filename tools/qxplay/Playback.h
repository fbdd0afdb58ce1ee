#pragma once
#include <windows.h>
#include <dshow.h>

namespace qxplay {

struct PlaybackResult {
    LONGLONG duration = 0;          // 100 ns units, 0 when the graph could not say
    DWORD timeoutMs = 0;
    double secondsToComplete = 0.0; // from Run to EC_COMPLETE
};

// Runs the graph and waits for EC_COMPLETE, at most the file's duration plus ten seconds;
// stops the graph afterwards. Anything but EC_COMPLETE in time is a failure.
HRESULT PlayToCompletion(IGraphBuilder* graph, PlaybackResult& result);

}  // namespace qxplay
