#include "tests/kit/SplitterGraph.h"
#include "tests/kit/FilterGraphCreation.h"
#include "tests/kit/FileSplitter.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/TestSink.h"
#include <mmreg.h>

namespace qxtest {

namespace {

// qedit's classes; the platform headers declare their interfaces only.
const CLSID kClsidSampleGrabber = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
const CLSID kClsidNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

// The wave layout an output pin offers first, when it offers audio.
bool OfferedLayout(IPin* pin, WaveLayout* layout)
{
    ComRef<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.Put())) || !types)
        return false;
    AM_MEDIA_TYPE* mt = nullptr;
    bool found = false;
    while (!found && types->Next(1, &mt, nullptr) == S_OK) {
        if (mt->majortype == MEDIATYPE_Audio && mt->formattype == FORMAT_WaveFormatEx &&
            mt->cbFormat >= sizeof(PCMWAVEFORMAT) && mt->pbFormat) {
            const WAVEFORMATEX* wave = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
            layout->sampleRate = wave->nSamplesPerSec;
            layout->channels = wave->nChannels;
            found = true;
        }
        DeleteMediaType(mt);
    }
    return found;
}

bool OffersVideo(IPin* pin)
{
    ComRef<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.Put())) || !types)
        return false;
    AM_MEDIA_TYPE* mt = nullptr;
    bool video = false;
    while (!video && types->Next(1, &mt, nullptr) == S_OK) {
        video = mt->majortype == MEDIATYPE_Video;
        DeleteMediaType(mt);
    }
    return video;
}

}  // namespace

HRESULT SplitterGraph::Build(IBaseFilter* switcher, const std::wstring& file, const std::vector<WaveLayout>& tracks,
                             std::string* failedStep)
{
    if (!switcher)
        return GraphStep(E_POINTER, "a switcher", failedStep);
    HRESULT hr = BuildSource(file, switcher, failedStep);
    if (FAILED(hr))
        return hr;
    for (const WaveLayout& track : tracks) {
        ComRef<IPin> stream = FreeStream(track);
        if (!stream)
            return GraphStep(VFW_E_NOT_FOUND, "a splitter pin of the asked layout", failedStep);
        // The switcher's last pin is its free input once the first is connected.
        ComRef<IPin> free = LastPin(switcher);
        if (!free || PinDirection(free.Get()) != PINDIR_INPUT)
            free = PinAt(switcher, 0);
        hr = free ? m_graph->ConnectDirect(stream.Get(), free.Get(), nullptr) : E_UNEXPECTED;
        if (FAILED(GraphStep(hr, "splitter to switcher", failedStep)))
            return hr;
    }
    hr = ConnectVideo(failedStep);
    if (FAILED(hr))
        return hr;
    ComRef<IPin> output = FindPinById(switcher, L"Output");
    if (!output)
        return GraphStep(E_UNEXPECTED, "the switcher's output", failedStep);
    return ConnectThroughGrabber(output.Get(), failedStep);
}

HRESULT SplitterGraph::BuildWithoutSwitcher(const std::wstring& file, const std::vector<WaveLayout>& tracks,
                                            std::string* failedStep, bool refuseOthers)
{
    HRESULT hr = BuildSource(file, nullptr, failedStep);
    if (FAILED(hr))
        return hr;
    for (size_t i = 0; i < tracks.size(); i++) {
        ComRef<IPin> stream = FreeStream(tracks[i]);
        if (!stream)
            return GraphStep(VFW_E_NOT_FOUND, "a splitter pin of the asked layout", failedStep);
        if (i == 0) {
            hr = ConnectThroughGrabber(stream.Get(), failedStep);
            if (FAILED(hr))
                return hr;
            continue;
        }
        ComRef<IBaseFilter> renderer;
        if (refuseOthers) {
            ComRef<TestSink> sink = TestSink::Create(RefusesEverySample());
            renderer = ComRef<IBaseFilter>::Share(static_cast<IBaseFilter*>(sink.Get()));
            hr = renderer ? S_OK : E_OUTOFMEMORY;
        } else {
            hr = CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  renderer.PutVoid());
        }
        if (SUCCEEDED(hr))
            hr = m_graph->AddFilter(renderer.Get(), (L"Null Renderer " + std::to_wstring(i + 1)).c_str());
        ComRef<IPin> rendererIn = SUCCEEDED(hr) ? FirstPinOf(renderer.Get(), PINDIR_INPUT) : ComRef<IPin>();
        if (SUCCEEDED(hr))
            hr = rendererIn ? m_graph->ConnectDirect(stream.Get(), rendererIn.Get(), nullptr) : E_UNEXPECTED;
        if (FAILED(GraphStep(hr, "splitter to a renderer of its own", failedStep)))
            return hr;
        m_trackRenderers.push_back(renderer);
    }
    return ConnectVideo(failedStep);
}

HRESULT SplitterGraph::BuildSource(const std::wstring& file, IBaseFilter* switcher, std::string* failedStep)
{
    HRESULT hr = CreateFilterGraph(m_graph.Put());
    if (FAILED(GraphStep(hr, "filter graph", failedStep)))
        return hr;
    m_control = m_graph.As<IMediaControl>(IID_IMediaControl);
    m_seeking = m_graph.As<IMediaSeeking>(IID_IMediaSeeking);
    if (!m_control || !m_seeking)
        return GraphStep(E_NOINTERFACE, "graph control and seeking", failedStep);

    hr = AddFileAndSplitter(m_graph.Get(), file, &m_reader, &m_splitter, failedStep);
    if (FAILED(hr))
        return hr;
    hr = CoCreateInstance(kClsidSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          m_grabberFilter.PutVoid());
    if (FAILED(GraphStep(hr, "Sample Grabber", failedStep)))
        return hr;
    m_grabber = m_grabberFilter.As<ISampleGrabber>(IID_ISampleGrabber);
    hr = CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, m_renderer.PutVoid());
    if (FAILED(GraphStep(hr, "Null Renderer", failedStep)))
        return hr;
    if (!m_grabber)
        return GraphStep(E_NOINTERFACE, "ISampleGrabber", failedStep);

    const struct {
        IBaseFilter* filter;
        const wchar_t* name;
    } filters[] = {{switcher, L"Switcher"},
                   {m_grabberFilter.Get(), L"Sample Grabber"},
                   {m_renderer.Get(), L"Null Renderer"}};
    for (const auto& f : filters) {
        if (!f.filter)
            continue;
        hr = m_graph->AddFilter(f.filter, f.name);
        if (FAILED(GraphStep(hr, "adding a filter", failedStep)))
            return hr;
    }
    return S_OK;
}

std::vector<ComRef<IPin>> SplitterGraph::SplitterOutputs() const
{
    std::vector<ComRef<IPin>> outputs;
    for (const ComRef<IPin>& pin : EnumeratePins(m_splitter.Get())) {
        if (PinDirection(pin.Get()) == PINDIR_OUTPUT)
            outputs.push_back(pin);
    }
    return outputs;
}

ComRef<IPin> SplitterGraph::FreeStream(const WaveLayout& track) const
{
    for (const ComRef<IPin>& pin : SplitterOutputs()) {
        WaveLayout offered = {};
        if (!IsConnected(pin.Get()) && OfferedLayout(pin.Get(), &offered) && offered.sampleRate == track.sampleRate &&
            offered.channels == track.channels)
            return pin;
    }
    return {};
}

// The video, when the file has any, plays on a renderer of its own and keeps
// the graph's time while no audio passes, as a player's video renderer does.
HRESULT SplitterGraph::ConnectVideo(std::string* failedStep)
{
    for (const ComRef<IPin>& pin : SplitterOutputs()) {
        if (IsConnected(pin.Get()) || !OffersVideo(pin.Get()))
            continue;
        HRESULT hr = CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      m_videoRenderer.PutVoid());
        if (SUCCEEDED(hr))
            hr = m_graph->AddFilter(m_videoRenderer.Get(), L"Video Renderer");
        ComRef<IPin> videoIn = SUCCEEDED(hr) ? FirstPinOf(m_videoRenderer.Get(), PINDIR_INPUT) : ComRef<IPin>();
        if (SUCCEEDED(hr))
            hr = videoIn ? m_graph->ConnectDirect(pin.Get(), videoIn.Get(), nullptr) : E_UNEXPECTED;
        return GraphStep(hr, "splitter to video renderer", failedStep);
    }
    return S_OK;
}

HRESULT SplitterGraph::ConnectThroughGrabber(IPin* output, std::string* failedStep)
{
    AM_MEDIA_TYPE pcm = {};
    pcm.majortype = MEDIATYPE_Audio;
    pcm.subtype = MEDIASUBTYPE_PCM;
    HRESULT hr = m_grabber->SetMediaType(&pcm);
    if (SUCCEEDED(hr))
        hr = m_grabber->SetBufferSamples(FALSE);
    if (SUCCEEDED(hr))
        hr = m_grabber->SetCallback(&m_log, 0);  // 0: SampleCB, with the sample itself
    if (FAILED(GraphStep(hr, "grabber set-up", failedStep)))
        return hr;
    ComRef<IPin> grabberIn = FirstPinOf(m_grabberFilter.Get(), PINDIR_INPUT);
    ComRef<IPin> grabberOut = FirstPinOf(m_grabberFilter.Get(), PINDIR_OUTPUT);
    ComRef<IPin> rendererIn = FirstPinOf(m_renderer.Get(), PINDIR_INPUT);
    if (!grabberIn || !grabberOut || !rendererIn)
        return GraphStep(E_UNEXPECTED, "grabber and renderer pins", failedStep);
    hr = m_graph->ConnectDirect(output, grabberIn.Get(), nullptr);
    if (FAILED(GraphStep(hr, "into the grabber", failedStep)))
        return hr;
    hr = m_graph->ConnectDirect(grabberOut.Get(), rendererIn.Get(), nullptr);
    return GraphStep(hr, "grabber to renderer", failedStep);
}

HRESULT SplitterGraph::WaitForState()
{
    OAFilterState state;
    return m_control->GetState(10000, &state);
}

HRESULT SplitterGraph::Run()
{
    if (!m_control)
        return E_UNEXPECTED;
    HRESULT hr = m_control->Run();
    return hr == S_FALSE ? WaitForState() : hr;
}

HRESULT SplitterGraph::Pause()
{
    if (!m_control)
        return E_UNEXPECTED;
    HRESULT hr = m_control->Pause();
    return hr == S_FALSE ? WaitForState() : hr;
}

HRESULT SplitterGraph::Stop()
{
    return m_control ? m_control->Stop() : E_UNEXPECTED;
}

LONGLONG SplitterGraph::Position() const
{
    LONGLONG position = -1;
    if (!m_seeking || FAILED(m_seeking->GetCurrentPosition(&position)))
        return -1;
    return position;
}

void SplitterGraph::Release()
{
    if (m_control)
        m_control->Stop();
    if (m_grabber)
        m_grabber->SetCallback(nullptr, 0);
    m_grabber.Reset();
    m_seeking.Reset();
    m_control.Reset();
    m_graph.Reset();
    m_reader.Reset();
    m_splitter.Reset();
    m_grabberFilter.Reset();
    m_renderer.Reset();
    m_videoRenderer.Reset();
    m_trackRenderers.clear();
}

}  // namespace qxtest
