#include "tools/hostile-repeat/GraphRound.h"

#include "tests/kit/FreeRunningGraph.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/HResult.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/NullRenderers.h"
#include "tests/kit/PinQueries.h"
#include "tools/hostile-repeat/RoundWatch.h"

#include <dshow.h>

using qxtest::ComRef;

namespace {

// As the hostile files test waits: long enough for the corpus's short movies.
const long kCompletionWaitMs = 5000;

void Run(IGraphBuilder* graph, RoundWatch* watch, RoundResult* result)
{
    watch->Step("putting Null Renderers in");
    qxtest::ReplaceRenderersWithNullRenderers(graph);
    ComRef<IGraphBuilder> shared = ComRef<IGraphBuilder>::Share(graph);
    ComRef<IMediaControl> control = shared.As<IMediaControl>(IID_IMediaControl);
    ComRef<IMediaEvent> events = shared.As<IMediaEvent>(IID_IMediaEvent);
    if (!control || !events)
        return;
    watch->Step("SetSyncSource");
    qxtest::RemoveClock(graph);
    watch->Step("IMediaControl::Run");
    result->run = control->Run();
    watch->Step("WaitForCompletion");
    if (SUCCEEDED(result->run))
        result->wait = events->WaitForCompletion(kCompletionWaitMs, &result->event);
    watch->Step("IMediaControl::Stop after the run");
    control->Stop();
}

}  // namespace

std::string RoundResult::Describe() const
{
    std::string text = "RenderFile " + qxtest::HrText(render);
    if (connectedInputs >= 0)
        text += ", " + std::to_string(connectedInputs) + " track(s) into the switcher";
    if (SUCCEEDED(render)) {
        text += ", run " + qxtest::HrText(run);
        if (SUCCEEDED(run))
            text += ", wait " + qxtest::HrText(wait) + (wait == S_OK ? " event " + std::to_string(event) : "");
    }
    if (graphLeft || switcherLeft)
        text += ", left: graph " + std::to_string(graphLeft) + ", switcher " + std::to_string(switcherLeft);
    return text;
}

RoundResult RenderRound(const std::wstring& path, bool withSwitcher, RoundWatch* watch)
{
    RoundResult result;
    ComRef<IGraphBuilder> graph;
    watch->Step("creating the graph");
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph.PutVoid())))
        return result;
    ComRef<IBaseFilter> switcher;
    if (withSwitcher) {
        watch->Step("adding the switcher");
        switcher = qxtest::ModuleUnderTest::Instance().CreateSwitcher();
        if (!switcher || FAILED(graph->AddFilter(switcher.Get(), L"Norvane Stream Switcher")))
            return result;
    }

    watch->Step("RenderFile");
    result.render = graph->RenderFile(path.c_str(), nullptr);
    if (switcher) {
        result.connectedInputs = 0;
        for (const ComRef<IPin>& pin : qxtest::EnumeratePins(switcher.Get()))
            if (qxtest::PinDirection(pin.Get()) == PINDIR_INPUT && qxtest::IsConnected(pin.Get()))
                ++result.connectedInputs;
    }
    if (SUCCEEDED(result.render))
        Run(graph.Get(), watch, &result);

    watch->Step("stopping the graph");
    ComRef<IMediaControl> control = graph.As<IMediaControl>(IID_IMediaControl);
    if (control)
        control->Stop();
    control.Reset();
    watch->Step("releasing the graph");
    result.graphLeft = graph.ReleaseAndCount();
    watch->Step("releasing the switcher");
    result.switcherLeft = switcher.ReleaseAndCount();
    return result;
}
