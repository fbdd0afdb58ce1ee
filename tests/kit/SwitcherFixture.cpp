#include "tests/kit/SwitcherFixture.h"
#include "Unknown.h"
#include <string>

namespace qxtest {

namespace {

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

void StopFilter(IBaseFilter* filter)
{
    if (filter)
        filter->Stop();
}

void DisconnectPins(IBaseFilter* filter)
{
    for (const ComRef<IPin>& pin : EnumeratePins(filter))
        pin->Disconnect();
}

}  // namespace

void SwitcherTest::SetUp()
{
    ASSERT_HR(S_OK, com_.Result());
    module_ = &ModuleUnderTest::Instance();
    ASSERT_TRUE(module_->Loaded()) << Narrow(module_->LoadError());
    HRESULT hr = E_FAIL;
    switcher_ = module_->CreateSwitcher(&hr);
    ASSERT_HR(S_OK, hr);
    ASSERT_TRUE(switcher_);
}

TestGraph& SwitcherTest::Graph()
{
    if (!graph_) {
        HRESULT hr = graph_.Create();
        EXPECT_HR(S_OK, hr);
    }
    return graph_;
}

HRESULT SwitcherTest::AddSwitcherToGraph()
{
    return Graph().Add(switcher_.Get(), L"Switcher");
}

TestSource* SwitcherTest::AddSource(const std::vector<CMediaType>& pinTypes, const TestSourceOptions& options,
                                    bool inGraph)
{
    ComRef<TestSource> source = TestSource::Create(pinTypes, options);
    EXPECT_TRUE(source);
    if (!source)
        return nullptr;
    if (inGraph) {
        std::wstring name = L"Source " + std::to_wstring(sources_.size() + 1);
        EXPECT_HR(S_OK, Graph().Add(source.Get(), name.c_str()));
    }
    sources_.push_back(source);
    return source.Get();
}

TestSink* SwitcherTest::AddSink(TypeFilter accepts, bool inGraph)
{
    ComRef<TestSink> sink = TestSink::Create(std::move(accepts));
    EXPECT_TRUE(sink);
    if (!sink)
        return nullptr;
    if (inGraph) {
        std::wstring name = L"Sink " + std::to_wstring(sinks_.size() + 1);
        EXPECT_HR(S_OK, Graph().Add(sink.Get(), name.c_str()));
    }
    sinks_.push_back(sink);
    return sink.Get();
}

HRESULT SwitcherTest::AddFilter(IBaseFilter* filter, const wchar_t* name)
{
    if (!filter)
        return E_POINTER;
    others_.push_back(ComRef<IBaseFilter>::Share(filter));
    return Graph().Add(filter, name);
}

HRESULT SwitcherTest::ConnectToFreeInput(TestSource* source, int pin, const AM_MEDIA_TYPE* mt)
{
    if (!source)
        return E_POINTER;
    ComRef<IPin> out = source->PinRef(pin);
    return out ? ConnectToFreeInput(out.Get(), mt) : E_UNEXPECTED;
}

HRESULT SwitcherTest::ConnectToFreeInput(IPin* out, const AM_MEDIA_TYPE* mt)
{
    if (!out)
        return E_POINTER;
    ComRef<IPin> free = LastSwitcherPin();
    if (!free || PinDirection(free.Get()) != PINDIR_INPUT)
        free = SwitcherPin(0);  // only the first pair exists
    if (!free)
        return E_UNEXPECTED;
    return Graph().Connect(out, free.Get(), mt);
}

HRESULT SwitcherTest::ConnectOutput(TestSink* sink, const AM_MEDIA_TYPE* mt)
{
    if (!sink)
        return E_POINTER;
    ComRef<IPin> out = Output();
    ComRef<IPin> in = sink->InputRef();
    if (!out || !in)
        return E_UNEXPECTED;
    return Graph().Connect(out.Get(), in.Get(), mt);
}

void SwitcherTest::StopAndDisconnectEverything()
{
    if (graph_)
        graph_.Stop();
    StopFilter(switcher_.Get());
    for (const ComRef<TestSource>& source : sources_)
        StopFilter(source.Get());
    for (const ComRef<TestSink>& sink : sinks_)
        StopFilter(sink.Get());
    for (const ComRef<IBaseFilter>& other : others_)
        StopFilter(other.Get());
    DisconnectPins(switcher_.Get());
    for (const ComRef<TestSource>& source : sources_)
        DisconnectPins(source.Get());
    for (const ComRef<TestSink>& sink : sinks_)
        DisconnectPins(sink.Get());
    for (const ComRef<IBaseFilter>& other : others_)
        DisconnectPins(other.Get());
}

void SwitcherTest::TearDown()
{
    StopAndDisconnectEverything();
    graph_.Release();
    sources_.clear();
    sinks_.clear();
    others_.clear();
    EXPECT_EQ(0, CUnknown::ActiveObjects()) << "test filters still alive";
    if (switcher_) {
        EXPECT_EQ(0u, switcher_.ReleaseAndCount()) << "the switcher outlived the test";
    }
    if (module_ && module_->Loaded()) {
        EXPECT_HR(S_OK, module_->CanUnloadNow());
    }
}

}  // namespace qxtest
