#include "tests/kit/ShortGraph.h"

#include "tests/kit/ComRef.h"
#include "tests/kit/GraphFilters.h"
#include "tests/kit/PinQueries.h"

#include <vector>

namespace qxtest {

namespace {

const int kRenderAttempts = 5;

bool IsAudioOutput(IPin* pin)
{
    if (PinDirection(pin) != PINDIR_OUTPUT)
        return false;
    AM_MEDIA_TYPE type = {};
    if (ConnectionType(pin, &type)) {
        bool audio = type.majortype == MEDIATYPE_Audio;
        CoTaskMemFree(type.pbFormat);
        if (type.pUnk)
            type.pUnk->Release();
        return audio;
    }
    ComRef<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.Put())))
        return false;
    AM_MEDIA_TYPE* first = nullptr;
    bool audio = false;
    if (types->Next(1, &first, nullptr) == S_OK && first) {
        audio = first->majortype == MEDIATYPE_Audio;
        CoTaskMemFree(first->pbFormat);
        if (first->pUnk)
            first->pUnk->Release();
        CoTaskMemFree(first);
    }
    return audio;
}

bool AnyPinConnected(IBaseFilter* filter)
{
    for (const ComRef<IPin>& pin : EnumeratePins(filter))
        if (IsConnected(pin.Get()))
            return true;
    return false;
}

ComRef<IPin> FreeInput(IBaseFilter* filter)
{
    for (const ComRef<IPin>& pin : EnumeratePins(filter))
        if (PinDirection(pin.Get()) == PINDIR_INPUT && !IsConnected(pin.Get()))
            return pin;
    return ComRef<IPin>();
}

// Takes a stream from the filter RenderFile gave it; that filter leaves the
// graph once nothing of it is connected any more.
HRESULT TakeStream(IGraphBuilder* graph, IPin* stream, std::string* failedStep)
{
    ComRef<IPin> peer = ConnectedPeer(stream);
    if (!peer)
        return S_OK;
    ComRef<IBaseFilter> other = OwnerOf(peer.Get());
    HRESULT hr = graph->Disconnect(stream);
    if (SUCCEEDED(hr))
        hr = graph->Disconnect(peer.Get());
    if (FAILED(GraphStep(hr, "taking a stream from the filter RenderFile gave it", failedStep)))
        return hr;
    if (other && !AnyPinConnected(other.Get()))
        hr = graph->RemoveFilter(other.Get());
    return GraphStep(hr, "removing the filter that had the stream", failedStep);
}

}  // namespace

std::string ShortGraphRepair::Note() const
{
    if (intoSwitcher == streams && !switcherAdded && !outputRendered)
        return std::string();
    std::string text = "RenderFile connected " + std::to_string(intoSwitcher) + " of " + std::to_string(streams) +
                       " streams to the switcher";
    if (switcherAdded)
        text += " (it left no switcher in the graph)";
    if (outputRendered)
        text += " and left its output unconnected";
    return text + "; Wine's graph builder leaves streams without their renderer under load without the switcher "
                  "too (tools/render-count); the test connected the rest itself";
}

HRESULT CompleteSwitcherGraph(IGraphBuilder* graph, REFCLSID switcherClass, ShortGraphRepair* repair,
                              std::string* failedStep)
{
    *repair = ShortGraphRepair();
    std::vector<ComRef<IBaseFilter>> readers = FiltersOfClass(graph, CLSID_AsyncReader);
    if (readers.size() != 1)
        return GraphStep(E_UNEXPECTED, "one File Source (Async) in the graph", failedStep);
    ComRef<IPin> readerOut = FirstPinOf(readers[0].Get(), PINDIR_OUTPUT);
    ComRef<IPin> splitterIn = readerOut ? ConnectedPeer(readerOut.Get()) : ComRef<IPin>();
    ComRef<IBaseFilter> splitter = splitterIn ? OwnerOf(splitterIn.Get()) : ComRef<IBaseFilter>();
    if (!splitter)
        return GraphStep(E_UNEXPECTED, "a splitter behind the file source", failedStep);

    std::vector<ComRef<IBaseFilter>> switchers = FiltersOfClass(graph, switcherClass);
    if (switchers.size() > 1)
        return S_OK;   // not a short graph: the caller's own checks say what is wrong
    ComRef<IBaseFilter> switcher;
    HRESULT hr = S_OK;
    if (switchers.empty()) {
        hr = CoCreateInstance(switcherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, switcher.PutVoid());
        if (SUCCEEDED(hr))
            hr = graph->AddFilter(switcher.Get(), L"Norvane Stream Switcher");
        if (FAILED(GraphStep(hr, "adding a switcher", failedStep)))
            return hr;
        repair->switcherAdded = true;
    } else {
        switcher = switchers[0];
    }

    std::vector<ComRef<IPin>> missing;
    for (const ComRef<IPin>& pin : EnumeratePins(splitter.Get())) {
        if (!IsAudioOutput(pin.Get()))
            continue;
        ++repair->streams;
        ComRef<IPin> peer = ConnectedPeer(pin.Get());
        if (peer && BelongsTo(peer.Get(), switcher.Get()))
            ++repair->intoSwitcher;
        else
            missing.push_back(pin);
    }
    for (const ComRef<IPin>& stream : missing) {
        if (FAILED(hr = TakeStream(graph, stream.Get(), failedStep)))
            return hr;
        ComRef<IPin> input = FreeInput(switcher.Get());
        hr = input ? graph->ConnectDirect(stream.Get(), input.Get(), nullptr) : VFW_E_NO_ACCEPTABLE_TYPES;
        if (FAILED(GraphStep(hr, "a stream into a free input of the switcher", failedStep)))
            return hr;
    }
    ComRef<IPin> output = FirstPinOf(switcher.Get(), PINDIR_OUTPUT);
    if (output && !IsConnected(output.Get())) {
        repair->outputRendered = true;
        // The same failure of Wine's may meet the renderer once more.
        hr = graph->Render(output.Get());
        for (int attempt = 1; FAILED(hr) && attempt < kRenderAttempts; ++attempt)
            hr = graph->Render(output.Get());
        if (FAILED(GraphStep(hr, "rendering the switcher's output", failedStep)))
            return hr;
    }
    return S_OK;
}

}  // namespace qxtest
