/*
 * Renders a file in a fresh filter graph, then searches that graph for the switcher, whose
 * presence or absence must match what the caller expects.
 */
#include "bench/RenderedGraph.h"
#include "tests/kit/GraphFilters.h"
#include "tests/kit/HResult.h"
#include "tests/kit/SwitcherIds.h"
#include <vector>

namespace qxbench {

bool RenderInNewGraph(const std::wstring& path, bool expectSwitcher, qxtest::ComRef<IGraphBuilder>* graph,
                      qxtest::ComRef<IBaseFilter>* switcher, std::string* why)
{
    graph->Reset();
    switcher->Reset();
    HRESULT hr =
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph->PutVoid());
    if (SUCCEEDED(hr))
        hr = (*graph)->RenderFile(path.c_str(), nullptr);
    if (FAILED(hr)) {
        *why = "RenderFile: " + qxtest::HrText(hr);
        return false;
    }
    std::vector<qxtest::ComRef<IBaseFilter>> switchers = qxtest::FiltersOfClass(graph->Get(), qxtest::kClsidSwitcher);
    // Equal means a mismatch: with expectSwitcher true, an empty list gives true == true and
    // fails; with it false, one switcher found gives false == false and fails too.
    if (switchers.empty() == expectSwitcher) {
        *why = expectSwitcher ? "the graph was built without the switcher" : "the switcher is still registered";
        return false;
    }
    if (!switchers.empty())
        *switcher = switchers[0];
    return true;
}

}  // namespace qxbench
