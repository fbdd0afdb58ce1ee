#include "bench/BenchGraph.h"
#include "bench/BenchKit.h"
#include "tests/kit/HResult.h"
#include "tests/kit/MediaTypes.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PinQueries.h"

namespace qxbench {

CMediaType BenchPcmType()
{
    return qxtest::PcmType(44100, 2, 16);
}

qxtest::ComRef<qxtest::TestSource> MakeFlatOutSource(int tracks)
{
    return qxtest::TestSource::Create(std::vector<CMediaType>(static_cast<size_t>(tracks), BenchPcmType()),
                                      qxtest::FlatOut(kBenchSampleBytes));
}

qxtest::ComRef<qxtest::TestSink> MakeNullSink()
{
    return qxtest::TestSink::Create(qxtest::CountsOnly());
}

bool BenchGraph::Fail(const std::string& what, HRESULT hr)
{
    if (m_error.empty())
        m_error = what + ": " + qxtest::HrText(hr);
    return false;
}

bool BenchGraph::Create()
{
    HRESULT hr = m_graph.Create();
    return SUCCEEDED(hr) ? true : Fail("creating the filter graph", hr);
}

bool BenchGraph::RemoveClock()
{
    if (!m_graph)
        return Fail("no graph", E_UNEXPECTED);
    qxtest::ComRef<IMediaFilter> filter;
    HRESULT hr = m_graph.Builder()->QueryInterface(IID_IMediaFilter, filter.PutVoid());
    if (SUCCEEDED(hr))
        hr = filter->SetSyncSource(nullptr);
    return SUCCEEDED(hr) ? true : Fail("SetSyncSource(NULL)", hr);
}

bool BenchGraph::Add(IBaseFilter* filter, const wchar_t* name)
{
    if (!filter)
        return Fail("a filter to add is missing", E_POINTER);
    HRESULT hr = m_graph.Add(filter, name);
    return SUCCEEDED(hr) ? true : Fail("AddFilter", hr);
}

bool BenchGraph::Remove(IBaseFilter* filter)
{
    if (!m_graph || !filter)
        return Fail("a filter to remove is missing", E_POINTER);
    HRESULT hr = m_graph.Builder()->RemoveFilter(filter);
    return SUCCEEDED(hr) ? true : Fail("RemoveFilter", hr);
}

bool BenchGraph::Connect(IPin* output, IPin* input, const char* what)
{
    if (!output || !input)
        return Fail(std::string("connecting ") + what + ": a pin is missing", E_POINTER);
    HRESULT hr = m_graph.Connect(output, input);
    return SUCCEEDED(hr) ? true : Fail(std::string("connecting ") + what, hr);
}

bool BenchGraph::Run()
{
    HRESULT hr = m_graph.Run();
    return SUCCEEDED(hr) ? true : Fail("running the graph", hr);
}

qxtest::ComRef<IBaseFilter> BenchGraph::AddSwitcher(const wchar_t* name)
{
    qxtest::ModuleUnderTest& module = qxtest::ModuleUnderTest::Instance();
    if (!module.Loaded()) {
        std::wstring error = module.LoadError();
        Fail("loading QXSwitch.ax (" + std::string(error.begin(), error.end()) + ")", E_FAIL);
        return {};
    }
    HRESULT hr = S_OK;
    qxtest::ComRef<IBaseFilter> switcher = module.CreateSwitcher(&hr);
    if (!switcher) {
        Fail("creating the switcher", hr);
        return {};
    }
    return Add(switcher.Get(), name) ? switcher : qxtest::ComRef<IBaseFilter>();
}

qxtest::ComRef<IBaseFilter> BenchGraph::AddPlatformFilter(REFCLSID clsid, const wchar_t* name)
{
    qxtest::ComRef<IBaseFilter> filter;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid());
    if (FAILED(hr)) {
        std::wstring wide(name);
        Fail("creating " + std::string(wide.begin(), wide.end()), hr);
        return {};
    }
    return Add(filter.Get(), name) ? filter : qxtest::ComRef<IBaseFilter>();
}

bool BenchGraph::ConnectTracks(qxtest::TestSource* source, IBaseFilter* switcher)
{
    if (!source || !switcher)
        return Fail("connecting tracks", E_POINTER);
    for (int i = 0; i < source->GetPinCount(); i++) {
        qxtest::ComRef<IPin> input = i == 0 ? qxtest::PinAt(switcher, 0) : qxtest::LastPin(switcher);
        std::string what = Format("track %d into the switcher", i + 1);
        if (!Connect(source->PinRef(i).Get(), input.Get(), what.c_str()))
            return false;
    }
    return true;
}

namespace {

qxtest::ComRef<IPin> PinOfDirection(IBaseFilter* filter, PIN_DIRECTION direction)
{
    for (const qxtest::ComRef<IPin>& pin : qxtest::EnumeratePins(filter)) {
        if (qxtest::PinDirection(pin.Get()) == direction)
            return pin;
    }
    return {};
}

}  // namespace

qxtest::ComRef<IPin> BenchGraph::OutputOf(IBaseFilter* filter, const char* what)
{
    qxtest::ComRef<IPin> pin = PinOfDirection(filter, PINDIR_OUTPUT);
    if (!pin)
        Fail(std::string("no output pin on ") + what, E_FAIL);
    return pin;
}

qxtest::ComRef<IPin> BenchGraph::InputOf(IBaseFilter* filter, const char* what)
{
    qxtest::ComRef<IPin> pin = PinOfDirection(filter, PINDIR_INPUT);
    if (!pin)
        Fail(std::string("no input pin on ") + what, E_FAIL);
    return pin;
}

}  // namespace qxbench
