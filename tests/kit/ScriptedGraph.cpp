#include "tests/kit/ScriptedGraph.h"
#include <new>

namespace qxtest {

namespace {

std::string PositionText(const LONGLONG* value, DWORD flags)
{
    std::string text = value ? std::to_string(*value) : "-";
    switch (flags & AM_SEEKING_PositioningBitsMask) {
    case AM_SEEKING_NoPositioning:
        return text + "/none";
    case AM_SEEKING_AbsolutePositioning:
        return text + "/abs";
    case AM_SEEKING_RelativePositioning:
        return text + "/rel";
    default:
        return text + "/incremental";
    }
}

}  // namespace

ComRef<ScriptedGraph> ScriptedGraph::Create(const ScriptedGraphOptions& options)
{
    return ComRef<ScriptedGraph>::Adopt(new (std::nothrow) ScriptedGraph(options));
}

std::vector<std::string> ScriptedGraph::Calls() const
{
    CAutoLock hold(&m_lock);
    return m_calls;
}

void ScriptedGraph::ClearCalls()
{
    CAutoLock hold(&m_lock);
    m_calls.clear();
}

OAFilterState ScriptedGraph::State() const
{
    CAutoLock hold(&m_lock);
    return m_options.state;
}

void ScriptedGraph::Record(std::string call)
{
    CAutoLock hold(&m_lock);
    m_calls.push_back(std::move(call));
}

STDMETHODIMP ScriptedGraph::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IFilterGraph)
        *ppv = static_cast<IFilterGraph*>(this);
    else if (riid == IID_IMediaSeeking && m_options.offersSeeking)
        *ppv = static_cast<IMediaSeeking*>(this);
    else if (riid == IID_IMediaControl && m_options.offersControl)
        *ppv = static_cast<IMediaControl*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) ScriptedGraph::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) ScriptedGraph::Release()
{
    LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP ScriptedGraph::FindFilterByName(LPCWSTR, IBaseFilter** filter)
{
    if (filter)
        *filter = nullptr;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP ScriptedGraph::GetCapabilities(DWORD* caps)
{
    if (!caps)
        return E_POINTER;
    *caps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetCurrentPos;
    return S_OK;
}

STDMETHODIMP ScriptedGraph::GetCurrentPosition(LONGLONG* current)
{
    Record("GetCurrentPosition");
    if (!current)
        return E_POINTER;
    if (FAILED(m_options.positionResult))
        return m_options.positionResult;
    *current = m_options.position;
    return m_options.positionResult;
}

STDMETHODIMP ScriptedGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    Record("SetPositions " + PositionText(current, currentFlags) + " " + PositionText(stop, stopFlags));
    return S_OK;
}

STDMETHODIMP ScriptedGraph::Run()
{
    Record("Run");
    CAutoLock hold(&m_lock);
    m_options.state = State_Running;
    return S_OK;
}

STDMETHODIMP ScriptedGraph::Pause()
{
    Record("Pause");
    CAutoLock hold(&m_lock);
    m_options.state = State_Paused;
    return S_OK;
}

STDMETHODIMP ScriptedGraph::Stop()
{
    Record("Stop");
    CAutoLock hold(&m_lock);
    m_options.state = State_Stopped;
    return S_OK;
}

STDMETHODIMP ScriptedGraph::GetState(LONG timeout, OAFilterState* state)
{
    Record("GetState " + std::to_string(timeout));
    if (!state)
        return E_POINTER;
    CAutoLock hold(&m_lock);
    *state = m_options.state;
    return S_OK;
}

}  // namespace qxtest
