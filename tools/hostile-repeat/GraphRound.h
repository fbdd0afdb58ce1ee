#pragma once
#include <windows.h>
#include <string>

class RoundWatch;

// What one round of rendering a file did, for the program's tally.
struct RoundResult {
    HRESULT render = E_UNEXPECTED;
    HRESULT run = E_UNEXPECTED;
    HRESULT wait = E_UNEXPECTED;
    long event = 0;
    int connectedInputs = -1;    // -1: no switcher in the graph
    unsigned long graphLeft = 0;  // references left on the graph at its release
    unsigned long switcherLeft = 0;
    std::string Describe() const;
};

// One fresh graph for the file: RenderFile (with a switcher put in first, or
// without one), renderers replaced by Null Renderers, run with no clock until
// the end or kCompletionWaitMs, stopped, released. Steps go to the watch.
RoundResult RenderRound(const std::wstring& path, bool withSwitcher, RoundWatch* watch);
