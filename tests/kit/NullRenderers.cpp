/*
 * Ends streams in Null Renderers, either by exchanging the renderers already in a graph or by
 * adding one to a given output pin. Exchange walks the filters, takes those with inputs and no
 * outputs, and hands the pin upstream of each to ReplaceDownstream with a fresh Null Renderer.
 * Both functions create the filter through COM, so it must be registered and COM initialised.
 */
#include "tests/kit/NullRenderers.h"

#include "tests/kit/ComRef.h"
#include "tests/kit/GraphFilters.h"

#include <string>
#include <vector>

namespace qxtest {

namespace {

const CLSID kClsidNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

struct PinsOf {
    std::vector<ComRef<IPin>> inputs;
    size_t outputs = 0;
};

PinsOf Pins(IBaseFilter* filter)
{
    PinsOf pins;
    ComRef<IEnumPins> walk;
    if (FAILED(filter->EnumPins(walk.Put())) || !walk)
        return pins;
    ComRef<IPin> pin;
    while (walk->Next(1, pin.Put(), nullptr) == S_OK) {
        // A pin whose direction cannot be read keeps this value and counts as an input.
        PIN_DIRECTION direction = PINDIR_INPUT;
        pin->QueryDirection(&direction);
        if (direction == PINDIR_OUTPUT)
            ++pins.outputs;
        else
            pins.inputs.push_back(pin);
    }
    return pins;
}

ComRef<IPin> FirstInput(IBaseFilter* filter)
{
    PinsOf pins = Pins(filter);
    return pins.inputs.empty() ? ComRef<IPin>() : pins.inputs.front();
}

}  // namespace

HRESULT ReplaceRenderersWithNullRenderers(IGraphBuilder* graph)
{
    if (!graph)
        return E_POINTER;
    HRESULT first = S_OK;
    int made = 0;
    for (const ComRef<IBaseFilter>& filter : GraphFilters(graph)) {
        // Null Renderers already in the graph stay, so a second call does not exchange them again.
        if (IsEqualCLSID(ClassOf(filter.Get()), kClsidNullRenderer))
            continue;
        PinsOf pins = Pins(filter.Get());
        // Filters with an output pass data on, and filters without pins have nothing to replace;
        // both stay.
        if (pins.outputs != 0 || pins.inputs.empty())
            continue;
        for (const ComRef<IPin>& input : pins.inputs) {
            ComRef<IPin> upstream;
            // Unconnected inputs are skipped, so the first connected one decides. A renderer with
            // no connection at all stays in the graph.
            if (FAILED(input->ConnectedTo(upstream.Put())) || !upstream)
                continue;
            ComRef<IBaseFilter> null;
            HRESULT hr = CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                          null.PutVoid());
            ComRef<IPin> nullInput = SUCCEEDED(hr) ? FirstInput(null.Get()) : ComRef<IPin>();
            if (SUCCEEDED(hr) && !nullInput)
                hr = E_UNEXPECTED;
            // The number rises even when creation failed, so names within one call differ but may
            // skip a number.
            std::wstring name = L"Null Renderer " + std::to_wstring(++made);
            if (SUCCEEDED(hr))
                hr = ReplaceDownstream(graph, upstream.Get(), null.Get(), nullInput.Get(), name.c_str());
            // Keeps the earliest error while the loop goes on to the remaining renderers.
            if (FAILED(hr) && SUCCEEDED(first))
                first = hr;
            // A renderer with several inputs leaves the graph with its first.
            break;
        }
    }
    return first;
}

HRESULT ConnectToNullRenderer(IGraphBuilder* graph, IPin* output)
{
    ComRef<IBaseFilter> null;
    HRESULT hr = CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, null.PutVoid());
    // ConnectDirect needs both filters in the graph, so adding comes before connecting.
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(null.Get(), L"Null Renderer");
    ComRef<IPin> input = SUCCEEDED(hr) ? FirstInput(null.Get()) : ComRef<IPin>();
    if (SUCCEEDED(hr) && !input)
        hr = E_UNEXPECTED;
    // The null media type leaves the choice of type to the two pins.
    return SUCCEEDED(hr) ? graph->ConnectDirect(output, input.Get(), nullptr) : hr;
}

}  // namespace qxtest
