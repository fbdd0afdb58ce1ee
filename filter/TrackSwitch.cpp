#include "filter/SwitcherFilter.h"

// The switch: the graph stops, so that no sample is in the gate; the gate
// moves to the new track; the graph is sought back to where it was, through
// the new track's upstream, which the output's seeking follows; and it
// starts again as it was.
HRESULT CSwitcherFilter::SwitchTrack(CSwitcherInputPin* target)
{
    ASSERT_HELD(&m_csControl);
    // A filter that has left its graph has nothing to stop, seek or restart.
    if (!m_pGraph)
        return VFW_E_NOT_IN_GRAPH;
    IMediaSeeking* seeking = nullptr;
    HRESULT hr = m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    if (FAILED(hr))
        return hr;
    if (!seeking)
        return E_NOINTERFACE;
    // Where the position cannot be read, every stream restarts from the beginning:
    // the streams must restart together, and the start is the one place known.
    LONGLONG position = 0;
    if (FAILED(seeking->GetCurrentPosition(&position)))
        position = 0;

    IMediaControl* control = nullptr;
    OAFilterState state = State_Running;
    if (FAILED(m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))))
        control = nullptr;
    if (control) {
        control->GetState(10, &state);
        if (state != State_Stopped)
            control->Stop();
    }

    m_Gate.Switch(target, MuteInput());
    seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    seeking->Release();

    if (control) {
        if (state == State_Running)
            control->Run();
        else if (state == State_Paused)
            control->Pause();
        control->Release();
    }
    return S_OK;
}
