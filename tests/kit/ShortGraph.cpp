#include "tests/kit/ShortGraph.h"

#include "tests/kit/ComRef.h"
#include "tests/kit/FileSplitter.h"
#include "tests/kit/GraphFilters.h"
#include "tests/kit/HResult.h"
#include "tests/kit/NullRenderers.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qxtest {

namespace {

// The same failure of Wine's may meet a renderer of the test's own graph.
const int kRenderAttempts = 5;

GUID MajorType(IPin* pin)
{
    GUID major = GUID_NULL;
    AM_MEDIA_TYPE type = {};
    if (ConnectionType(pin, &type)) {
        major = type.majortype;
        CoTaskMemFree(type.pbFormat);
        if (type.pUnk)
            type.pUnk->Release();
        return major;
    }
    ComRef<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.Put())))
        return major;
    AM_MEDIA_TYPE* first = nullptr;
    if (types->Next(1, &first, nullptr) == S_OK && first) {
        major = first->majortype;
        CoTaskMemFree(first->pbFormat);
        if (first->pUnk)
            first->pUnk->Release();
        CoTaskMemFree(first);
    }
    return major;
}

std::vector<ComRef<IPin>> Outputs(IBaseFilter* filter, REFGUID major)
{
    std::vector<ComRef<IPin>> pins;
    for (const ComRef<IPin>& pin : EnumeratePins(filter))
        if (PinDirection(pin.Get()) == PINDIR_OUTPUT && IsEqualGUID(MajorType(pin.Get()), major))
            pins.push_back(pin);
    return pins;
}

ComRef<IPin> FreeInput(IBaseFilter* filter)
{
    for (const ComRef<IPin>& pin : EnumeratePins(filter))
        if (PinDirection(pin.Get()) == PINDIR_INPUT && !IsConnected(pin.Get()))
            return pin;
    return ComRef<IPin>();
}

HRESULT RenderPin(IGraphBuilder* graph, IPin* pin)
{
    HRESULT hr = graph->Render(pin);
    for (int attempt = 1; FAILED(hr) && attempt < kRenderAttempts; ++attempt)
        hr = graph->Render(pin);
    return hr;
}

// The control of a switcher's output that no renderer takes: the stream
// rendered without the switcher.
HRESULT NullRendererWhereWineHasNoRenderer(IGraphBuilder* graph, IPin* stream, IPin* switcherInput, IPin* output,
                                           HRESULT failure, std::string* note)
{
    graph->Disconnect(stream);
    graph->Disconnect(switcherInput);
    HRESULT alone = RenderPin(graph, stream);
    if (SUCCEEDED(alone))
        return failure;
    HRESULT hr = graph->ConnectDirect(stream, switcherInput, nullptr);
    if (SUCCEEDED(hr))
        hr = ConnectToNullRenderer(graph, output);
    if (SUCCEEDED(hr))
        *note = "no renderer took the switcher's output (" + HrText(failure) + ", " + std::to_string(kRenderAttempts) +
                " tries), nor the stream rendered without the switcher (" + HrText(alone) +
                "): Wine had no audio renderer to give; the switcher's output went into a Null Renderer";
    return hr;
}

// The filter behind the graph's File Source (Async).
ComRef<IBaseFilter> FileSplitter(IGraphBuilder* graph)
{
    std::vector<ComRef<IBaseFilter>> readers = FiltersOfClass(graph, CLSID_AsyncReader);
    ComRef<IPin> readerOut = readers.size() == 1 ? FirstPinOf(readers[0].Get(), PINDIR_OUTPUT) : ComRef<IPin>();
    ComRef<IPin> splitterIn = readerOut ? ConnectedPeer(readerOut.Get()) : ComRef<IPin>();
    return splitterIn ? OwnerOf(splitterIn.Get()) : ComRef<IBaseFilter>();
}

}  // namespace

std::string SwitcherStreams::ShortNote() const
{
    if (Whole())
        return std::string();
    std::string text = "RenderFile connected " + std::to_string(intoSwitcher) + " of " + std::to_string(streams) +
                       " streams to " + (switchers == 1 ? "the switcher" : std::to_string(switchers) + " switchers");
    if (switchers == 1 && !outputConnected)
        text += " and left its output unconnected";
    return text + "; Wine's graph builder leaves streams without their renderer under load without the switcher "
                  "too (tools/render-count); the test built the graph itself in RenderFile's order";
}

SwitcherStreams CountSwitcherStreams(IGraphBuilder* graph, REFCLSID switcherClass)
{
    SwitcherStreams count;
    std::vector<ComRef<IBaseFilter>> switchers = FiltersOfClass(graph, switcherClass);
    count.switchers = static_cast<int>(switchers.size());
    ComRef<IBaseFilter> splitter = FileSplitter(graph);
    if (!splitter)
        return count;
    CLSID chosen = GUID_NULL;
    if (SUCCEEDED(splitter->GetClassID(&chosen)) && !IsEqualCLSID(chosen, GUID_NULL))
        count.splitter = chosen;
    for (const ComRef<IPin>& stream : Outputs(splitter.Get(), MEDIATYPE_Audio)) {
        ++count.streams;
        ComRef<IPin> peer = ConnectedPeer(stream.Get());
        if (peer && count.switchers == 1 && BelongsTo(peer.Get(), switchers[0].Get()))
            ++count.intoSwitcher;
    }
    if (count.switchers == 1) {
        ComRef<IPin> output = FirstPinOf(switchers[0].Get(), PINDIR_OUTPUT);
        count.outputConnected = output && IsConnected(output.Get());
    }
    return count;
}

HRESULT BuildSwitcherGraph(IGraphBuilder* graph, const std::wstring& file, REFCLSID switcherClass,
                           std::string* failedStep, REFCLSID splitterClass)
{
    ComRef<IBaseFilter> reader, splitter, switcher;
    HRESULT hr = AddFileAndSplitter(graph, file, &reader, &splitter, failedStep, splitterClass);
    if (FAILED(hr))
        return hr;
    hr = CoCreateInstance(switcherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, switcher.PutVoid());
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(switcher.Get(), L"Norvane Stream Switcher");
    if (FAILED(GraphStep(hr, "adding the switcher", failedStep)))
        return hr;
    int intoSwitcher = 0;
    hr = ConnectStreamsToSwitcher(graph, splitter.Get(), switcher.Get(), &intoSwitcher, failedStep);
    if (SUCCEEDED(hr) && intoSwitcher == 0)
        hr = GraphStep(VFW_E_CANNOT_RENDER, "an audio stream into the switcher", failedStep);
    return hr;
}

HRESULT ConnectStreamsToSwitcher(IGraphBuilder* graph, IBaseFilter* splitter, IBaseFilter* switcher,
                                 int* intoSwitcher, std::string* failedStep, std::string* platformNote)
{
    *intoSwitcher = 0;
    HRESULT hr = S_OK;
    std::vector<ComRef<IPin>> others;
    for (const ComRef<IPin>& stream : EnumeratePins(splitter)) {
        if (PinDirection(stream.Get()) != PINDIR_OUTPUT)
            continue;
        ComRef<IPin> input = IsEqualGUID(MajorType(stream.Get()), MEDIATYPE_Audio) ? FreeInput(switcher) : ComRef<IPin>();
        if (!input || FAILED(graph->ConnectDirect(stream.Get(), input.Get(), nullptr))) {
            others.push_back(stream);
            continue;
        }
        if ((*intoSwitcher)++ == 0) {
            ComRef<IPin> output = FirstPinOf(switcher, PINDIR_OUTPUT);
            hr = output ? RenderPin(graph, output.Get()) : E_UNEXPECTED;
            if (FAILED(hr) && output && platformNote)
                hr = NullRendererWhereWineHasNoRenderer(graph, stream.Get(), input.Get(), output.Get(), hr, platformNote);
            if (FAILED(GraphStep(hr, "rendering the switcher's output", failedStep)))
                return hr;
        }
    }
    // As RenderFile does, a stream that nothing renders is left out; Wine's
    // failure to give one its renderer under load gets the tries above.
    for (const ComRef<IPin>& stream : others)
        RenderPin(graph, stream.Get());
    return S_OK;
}

SwitcherGraph RenderIntoOneSwitcher(TestGraph& graph, const std::wstring& file, REFCLSID switcherClass)
{
    SwitcherGraph result;
    graph.Release();
    result.hr = graph.Create();
    if (FAILED(GraphStep(result.hr, "the filter graph", &result.failedStep)))
        return result;
    result.rendered = graph.Builder()->RenderFile(file.c_str(), nullptr);
    if (FAILED(result.rendered)) {
        result.hr = GraphStep(result.rendered, "RenderFile", &result.failedStep);
        return result;
    }
    result.made = CountSwitcherStreams(graph.Builder(), switcherClass);
    if (result.made.Whole() && !OwnGraphRequested())
        return result;
    result.shortNote =
        result.made.Whole() ? "QX_OWN_GRAPH is set: the test built the graph itself" : result.made.ShortNote();
    std::printf("[ short    ] %s: %s\n", Utf8(file).c_str(), result.shortNote.c_str());
    std::fflush(stdout);
    graph.Release();
    result.hr = graph.Create();
    if (SUCCEEDED(GraphStep(result.hr, "the filter graph", &result.failedStep)))
        result.hr = BuildSwitcherGraph(graph.Builder(), file, switcherClass, &result.failedStep, result.made.splitter);
    return result;
}

bool OwnGraphRequested()
{
    return std::getenv("QX_OWN_GRAPH") != nullptr;
}

}  // namespace qxtest
