#include "tests/kit/PlainSplitterGraph.h"
#include "tests/kit/PinQueries.h"
#include <mmreg.h>

namespace qxtest {

namespace {

// qedit's classes; the platform headers declare their interfaces only.
const CLSID kClsidSampleGrabber = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
const CLSID kClsidNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

HRESULT Step(HRESULT hr, const char* what, std::string* failedStep)
{
    if (FAILED(hr) && failedStep)
        *failedStep = what;
    return hr;
}

ComRef<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    for (const ComRef<IPin>& pin : EnumeratePins(filter)) {
        if (PinDirection(pin.Get()) == direction)
            return pin;
    }
    return {};
}

// Whether the pin offers PCM audio of that layout.
bool Offers(IPin* pin, const WaveLayout& layout)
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
            found = wave->nSamplesPerSec == layout.sampleRate && wave->nChannels == layout.channels;
        }
        DeleteMediaType(mt);
    }
    return found;
}

}  // namespace

HRESULT PlainSplitterGraph::Add(REFCLSID clsid, const wchar_t* name, ComRef<IBaseFilter>* filter)
{
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter->PutVoid());
    if (SUCCEEDED(hr))
        hr = m_graph->AddFilter(filter->Get(), name);
    if (SUCCEEDED(hr))
        m_filters.push_back(*filter);
    return hr;
}

HRESULT PlainSplitterGraph::Build(const std::wstring& file, const std::vector<WaveLayout>& tracks,
                                  std::string* failedStep)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  m_graph.PutVoid());
    if (FAILED(Step(hr, "filter graph", failedStep)))
        return hr;
    m_control = m_graph.As<IMediaControl>(IID_IMediaControl);
    m_seeking = m_graph.As<IMediaSeeking>(IID_IMediaSeeking);
    if (!m_control || !m_seeking)
        return Step(E_NOINTERFACE, "graph control and seeking", failedStep);

    ComRef<IBaseFilter> reader, splitter;
    hr = Add(CLSID_AsyncReader, L"Reader", &reader);
    if (FAILED(Step(hr, "File Source (Async)", failedStep)))
        return hr;
    ComRef<IFileSourceFilter> load = reader.As<IFileSourceFilter>(IID_IFileSourceFilter);
    hr = load ? load->Load(file.c_str(), nullptr) : E_NOINTERFACE;
    if (FAILED(Step(hr, "loading the file", failedStep)))
        return hr;
    hr = Add(CLSID_AviSplitter, L"AVI Splitter", &splitter);
    if (FAILED(Step(hr, "AVI splitter", failedStep)))
        return hr;
    ComRef<IPin> readerOut = FirstPin(reader.Get(), PINDIR_OUTPUT);
    ComRef<IPin> splitterIn = FirstPin(splitter.Get(), PINDIR_INPUT);
    hr = readerOut && splitterIn ? m_graph->ConnectDirect(readerOut.Get(), splitterIn.Get(), nullptr) : E_UNEXPECTED;
    if (FAILED(Step(hr, "reader to splitter", failedStep)))
        return hr;

    for (size_t i = 0; i < tracks.size(); i++) {
        ComRef<IPin> stream;
        for (const ComRef<IPin>& pin : EnumeratePins(splitter.Get())) {
            if (PinDirection(pin.Get()) == PINDIR_OUTPUT && !IsConnected(pin.Get()) && Offers(pin.Get(), tracks[i])) {
                stream = pin;
                break;
            }
        }
        if (!stream)
            return Step(VFW_E_NOT_FOUND, "a splitter pin of the asked layout", failedStep);
        ComRef<IBaseFilter> renderer;
        hr = Add(kClsidNullRenderer, i == 0 ? L"Null Renderer" : (L"Null Renderer " + std::to_wstring(i + 1)).c_str(),
                 &renderer);
        if (FAILED(Step(hr, "Null Renderer", failedStep)))
            return hr;
        ComRef<IPin> rendererIn = FirstPin(renderer.Get(), PINDIR_INPUT);
        if (i == 0) {
            // The first stream passes a grabber, as the switcher's output does.
            ComRef<IBaseFilter> grabber;
            hr = Add(kClsidSampleGrabber, L"Sample Grabber", &grabber);
            if (FAILED(Step(hr, "Sample Grabber", failedStep)))
                return hr;
            m_grabber = grabber.As<ISampleGrabber>(IID_ISampleGrabber);
            ComRef<IPin> grabberIn = FirstPin(grabber.Get(), PINDIR_INPUT);
            ComRef<IPin> grabberOut = FirstPin(grabber.Get(), PINDIR_OUTPUT);
            if (!m_grabber || !grabberIn || !grabberOut || !rendererIn)
                return Step(E_UNEXPECTED, "grabber and renderer pins", failedStep);
            hr = m_grabber->SetBufferSamples(FALSE);
            if (SUCCEEDED(hr))
                hr = m_grabber->SetCallback(&m_log, 0);  // 0: SampleCB, with the sample itself
            if (FAILED(Step(hr, "grabber set-up", failedStep)))
                return hr;
            hr = m_graph->ConnectDirect(stream.Get(), grabberIn.Get(), nullptr);
            if (FAILED(Step(hr, "splitter to grabber", failedStep)))
                return hr;
            hr = m_graph->ConnectDirect(grabberOut.Get(), rendererIn.Get(), nullptr);
            if (FAILED(Step(hr, "grabber to renderer", failedStep)))
                return hr;
        } else {
            hr = rendererIn ? m_graph->ConnectDirect(stream.Get(), rendererIn.Get(), nullptr) : E_UNEXPECTED;
            if (FAILED(Step(hr, "splitter to renderer", failedStep)))
                return hr;
        }
    }
    return S_OK;
}

HRESULT PlainSplitterGraph::Run()
{
    if (!m_control)
        return E_UNEXPECTED;
    HRESULT hr = m_control->Run();
    OAFilterState state;
    return hr == S_FALSE ? m_control->GetState(10000, &state) : hr;
}

HRESULT PlainSplitterGraph::Stop()
{
    return m_control ? m_control->Stop() : E_UNEXPECTED;
}

void PlainSplitterGraph::Release()
{
    if (m_control)
        m_control->Stop();
    if (m_grabber)
        m_grabber->SetCallback(nullptr, 0);
    m_grabber.Reset();
    m_seeking.Reset();
    m_control.Reset();
    m_graph.Reset();
    m_filters.clear();
}

}  // namespace qxtest
