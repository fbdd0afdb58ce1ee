/*
 * Builds a playback graph from a file, with the switcher's output connected before, between or
 * after its inputs, or with no switcher at all. Build creates the graph, adds reader and splitter,
 * gathers the splitter's audio pins and then connects them in the order asked for. Each step
 * passes its result through GraphStep with a name for the failure. A failed Build leaves what it
 * has made in the members, and Release takes it down; call that before building again, since the
 * stream count is not reset by Build.
 */
#include "tests/kit/OrderedSwitcherGraph.h"
#include "tests/kit/FilterGraphCreation.h"
#include "tests/kit/FileSplitter.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/TestSink.h"
#include "MediaType.h"
#include <cstring>

namespace qxtest {

namespace {

// Looks through the pin's types up to the first audio one. If first is given it receives a copy of
// that type, which the caller frees with FreeMediaType; without an audio type it is left
// untouched.
bool OffersAudio(IPin* pin, AM_MEDIA_TYPE* first)
{
    ComRef<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.Put())) || !types)
        return false;
    AM_MEDIA_TYPE* mt = nullptr;
    bool audio = false;
    while (!audio && types->Next(1, &mt, nullptr) == S_OK) {
        audio = mt->majortype == MEDIATYPE_Audio;
        if (audio && first) {
            *first = *mt;
            if (mt->cbFormat) {
                // The plain structure copy still points at mt's format block, which
                // DeleteMediaType frees below, so the copy needs a block of its own. If the
                // allocation fails, the size goes to 0 to match the null pointer.
                first->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(mt->cbFormat));
                if (first->pbFormat)
                    memcpy(first->pbFormat, mt->pbFormat, mt->cbFormat);
                else
                    first->cbFormat = 0;
            }
            // No reference was added for the copy, so keeping the pointer would release the object
            // once too often.
            first->pUnk = nullptr;
        }
        DeleteMediaType(mt);
    }
    return audio;
}

// The switcher's input that waits for a stream: its last pin once the first
// input is connected, the first input before.
ComRef<IPin> FreeInput(IBaseFilter* switcher)
{
    ComRef<IPin> free = LastPin(switcher);
    // The result may still be empty, which Build turns into E_UNEXPECTED.
    if (!free || PinDirection(free.Get()) != PINDIR_INPUT || IsConnected(free.Get()))
        free = PinAt(switcher, 0);
    return free;
}

}  // namespace

const char* OrderName(OutputOrder order)
{
    switch (order) {
    case OutputOrder::AfterFirstInput:
        return "output after the first input";
    case OutputOrder::AfterAllInputs:
        return "output after all inputs";
    case OutputOrder::BeforeInputs:
        return "output before the inputs";
    }
    // Reached only by a value outside the cases. With no default label, a compiler can warn when
    // an enumerator has no case.
    return "?";
}

HRESULT OrderedSwitcherGraph::AddRenderer(REFCLSID renderer, ComRef<IPin>* input, std::string* failedStep)
{
    ComRef<IBaseFilter> filter;
    HRESULT hr = CoCreateInstance(renderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid());
    if (FAILED(GraphStep(hr, "the renderer", failedStep)))
        return hr;
    // Numbered from the renderers kept so far: with an empty list this is Renderer 1.
    std::wstring name = L"Renderer " + std::to_wstring(m_renderers.size() + 1);
    hr = m_graph->AddFilter(filter.Get(), name.c_str());
    if (FAILED(GraphStep(hr, "adding the renderer", failedStep)))
        return hr;
    *input = FirstPinOf(filter.Get(), PINDIR_INPUT);
    // Stored before the pin is checked, so the list also holds a renderer that is in the graph but
    // has no input.
    m_renderers.push_back(filter);
    return *input ? S_OK : GraphStep(E_UNEXPECTED, "the renderer's input", failedStep);
}

// The counterpart of AddRenderer for streams that must not play: the sink is made in this process
// instead of through COM, and kept and numbered in a list of its own.
HRESULT OrderedSwitcherGraph::AddRefusingSink(ComRef<IPin>* input, std::string* failedStep)
{
    ComRef<TestSink> sink = TestSink::Create(RefusesEverySample());
    if (!sink)
        return GraphStep(E_OUTOFMEMORY, "a refusing sink", failedStep);
    ComRef<IBaseFilter> filter = ComRef<IBaseFilter>::Share(static_cast<IBaseFilter*>(sink.Get()));
    std::wstring name = L"Refusing sink " + std::to_wstring(m_sinks.size() + 1);
    HRESULT hr = m_graph->AddFilter(filter.Get(), name.c_str());
    if (FAILED(GraphStep(hr, "adding a refusing sink", failedStep)))
        return hr;
    *input = FirstPinOf(filter.Get(), PINDIR_INPUT);
    m_sinks.push_back(filter);
    return *input ? S_OK : GraphStep(E_UNEXPECTED, "the refusing sink's input", failedStep);
}

HRESULT OrderedSwitcherGraph::ConnectOutput(IBaseFilter* switcher, REFCLSID renderer, const AM_MEDIA_TYPE* type,
                                            std::string* failedStep)
{
    // Looked up before the renderer is made, so a switcher without this pin leaves no stray
    // renderer in the graph.
    ComRef<IPin> output = FindPinById(switcher, L"Output");
    if (!output)
        return GraphStep(E_UNEXPECTED, "the switcher's output", failedStep);
    ComRef<IPin> input;
    HRESULT hr = AddRenderer(renderer, &input, failedStep);
    if (FAILED(hr))
        return hr;
    // A null type lets the pins agree on one; Build passes a type when no input is connected yet.
    hr = m_graph->ConnectDirect(output.Get(), input.Get(), type);
    return GraphStep(hr, "switcher to renderer", failedStep);
}

HRESULT OrderedSwitcherGraph::Build(IBaseFilter* switcher, const std::wstring& file, OutputOrder order,
                                    REFCLSID renderer, std::string* failedStep, OtherStreams others)
{
    HRESULT hr = CreateFilterGraph(m_graph.Put());
    if (FAILED(GraphStep(hr, "filter graph", failedStep)))
        return hr;
    m_control = m_graph.As<IMediaControl>(IID_IMediaControl);
    if (!m_control)
        return GraphStep(E_NOINTERFACE, "graph control", failedStep);
    hr = AddFileAndSplitter(m_graph.Get(), file, &m_reader, &m_splitter, failedStep);
    if (SUCCEEDED(hr) && switcher)
        hr = GraphStep(m_graph->AddFilter(switcher, L"Switcher"), "adding the switcher", failedStep);
    if (FAILED(hr))
        return hr;

    std::vector<ComRef<IPin>> streams;
    AM_MEDIA_TYPE firstType = {};
    for (const ComRef<IPin>& pin : EnumeratePins(m_splitter.Get())) {
        // The type is asked for only until the first audio stream is found. OffersAudio fills it
        // just when it returns true, so it is allocated at most once, and an empty list leaves
        // nothing to free.
        if (PinDirection(pin.Get()) == PINDIR_OUTPUT && OffersAudio(pin.Get(), streams.empty() ? &firstType : nullptr))
            streams.push_back(pin);
    }
    if (streams.empty())
        return GraphStep(VFW_E_NOT_FOUND, "an audio stream", failedStep);

    if (!switcher) {
        for (const ComRef<IPin>& stream : streams) {
            ComRef<IPin> input;
            // The first stream gets the real renderer. The others get one only with OwnRenderers:
            // otherwise three streams end in one renderer and two refusing sinks. This relies on
            // the count being 0 at the start.
            bool plays = m_streams == 0 || others == OtherStreams::OwnRenderers;
            hr = plays ? AddRenderer(renderer, &input, failedStep) : AddRefusingSink(&input, failedStep);
            if (SUCCEEDED(hr))
                hr = GraphStep(m_graph->ConnectDirect(stream.Get(), input.Get(), nullptr), "splitter to renderer",
                          failedStep);
            if (FAILED(hr))
                break;
            // Counted after the connection succeeded, so after a failure the count tells how many
            // streams were connected.
            m_streams++;
        }
        FreeMediaType(firstType);
        return hr;
    }

    // With no input connected yet, the first stream's type is handed over to settle the output's
    // format.
    if (order == OutputOrder::BeforeInputs)
        hr = ConnectOutput(switcher, renderer, &firstType, failedStep);
    // Its last use is above, so it is freed here whether or not the output connected; a failure
    // then keeps the loop from starting.
    FreeMediaType(firstType);
    for (size_t i = 0; SUCCEEDED(hr) && i < streams.size(); i++) {
        // Looked up anew for each stream, as the input used in the last round is now connected.
        ComRef<IPin> free = FreeInput(switcher);
        hr = GraphStep(free ? m_graph->ConnectDirect(streams[i].Get(), free.Get(), nullptr) : E_UNEXPECTED,
                  "splitter to switcher", failedStep);
        if (SUCCEEDED(hr))
            m_streams++;
        // With three streams the order is input, output, input, input; the later inputs join a
        // switcher whose output is already connected.
        if (SUCCEEDED(hr) && i == 0 && order == OutputOrder::AfterFirstInput)
            hr = ConnectOutput(switcher, renderer, nullptr, failedStep);
    }
    if (SUCCEEDED(hr) && order == OutputOrder::AfterAllInputs)
        hr = ConnectOutput(switcher, renderer, nullptr, failedStep);
    return hr;
}

void OrderedSwitcherGraph::Release()
{
    // The graph is stopped while its filters are still held. The control is null if Build failed
    // early. It is an interface of the graph and holds a reference to it, so both must be reset
    // before the graph can go.
    if (m_control)
        m_control->Stop();
    m_control.Reset();
    m_graph.Reset();
    m_reader.Reset();
    m_splitter.Reset();
    m_renderers.clear();
    m_sinks.clear();
    m_streams = 0;
}

}  // namespace qxtest
