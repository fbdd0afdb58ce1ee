/*
 * Drives a filter graph for a test: Create builds it, Add and Connect fill it, Run, Pause and Stop
 * change its state, and NextEvent and HasEvent drain its event queue. The control and event
 * interfaces are queried from m_graph for each call and dropped when it returns. Add, Connect and
 * Disconnect give E_UNEXPECTED while there is no graph.
 */
#include "tests/kit/TestGraph.h"
#include "tests/kit/FilterGraphCreation.h"

namespace qxtest {

HRESULT TestGraph::Create()
{
    return CreateFilterGraph(m_graph.Put());
}

void TestGraph::Release()
{
    if (!m_graph)
        return;
    Stop();
    m_graph.Reset();
}

HRESULT TestGraph::Add(IBaseFilter* filter, const wchar_t* name)
{
    if (!m_graph)
        return E_UNEXPECTED;
    return m_graph->AddFilter(filter, name);
}

HRESULT TestGraph::Connect(IPin* output, IPin* input, const AM_MEDIA_TYPE* mt)
{
    if (!m_graph)
        return E_UNEXPECTED;
    return m_graph->ConnectDirect(output, input, mt);
}

HRESULT TestGraph::Disconnect(IPin* output, IPin* input)
{
    if (!m_graph)
        return E_UNEXPECTED;
    // Both ends are tried even if the first fails, and a null end is skipped; a failure at the
    // output hides one at the input.
    HRESULT first = output ? m_graph->Disconnect(output) : S_OK;
    HRESULT second = input ? m_graph->Disconnect(input) : S_OK;
    return FAILED(first) ? first : second;
}

HRESULT TestGraph::WaitForState()
{
    ComRef<IMediaControl> control = m_graph.As<IMediaControl>(IID_IMediaControl);
    if (!control)
        return E_NOINTERFACE;
    OAFilterState state;
    // Bounded, so that a filter stuck in a transition fails the test instead
    // of hanging it.
    return control->GetState(10000, &state);
}

HRESULT TestGraph::Run()
{
    ComRef<IMediaControl> control = m_graph.As<IMediaControl>(IID_IMediaControl);
    if (!control)
        return E_NOINTERFACE;
    HRESULT hr = control->Run();
    // S_FALSE means that a filter is still changing state. If the wait runs out, the result is
    // VFW_S_STATE_INTERMEDIATE, a success code, so callers should compare with S_OK.
    if (hr == S_FALSE)
        hr = WaitForState();
    return hr;
}

HRESULT TestGraph::Pause()
{
    ComRef<IMediaControl> control = m_graph.As<IMediaControl>(IID_IMediaControl);
    if (!control)
        return E_NOINTERFACE;
    HRESULT hr = control->Pause();
    if (hr == S_FALSE)
        hr = WaitForState();
    return hr;
}

HRESULT TestGraph::Stop()
{
    ComRef<IMediaControl> control = m_graph.As<IMediaControl>(IID_IMediaControl);
    if (!control)
        return E_NOINTERFACE;
    return control->Stop();
}

bool TestGraph::NextEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long waitMs)
{
    ComRef<IMediaEvent> events = m_graph.As<IMediaEvent>(IID_IMediaEvent);
    if (!events || !code)
        return false;
    LONG_PTR p1 = 0, p2 = 0;
    if (events->GetEvent(code, &p1, &p2, waitMs) != S_OK)
        return false;
    if (param1)
        *param1 = p1;
    if (param2)
        *param2 = p2;
    // Frees what the parameters own, so for events that carry a string or an interface the copied
    // values must not be dereferenced.
    events->FreeEventParams(*code, p1, p2);
    return true;
}

bool TestGraph::HasEvent(long code, LONG_PTR* param1, long waitMs)
{
    long got = 0;
    LONG_PTR p1 = 0;
    // The wait applies to each event, not to the whole search: with 100 ms, an unrelated event
    // after 80 ms starts another 100 ms.
    while (NextEvent(&got, &p1, nullptr, waitMs)) {
        if (got == code) {
            if (param1)
                *param1 = p1;
            return true;
        }
    }
    return false;
}

}  // namespace qxtest
