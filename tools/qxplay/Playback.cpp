/*
 * Plays a graph once from start to finish and times it. The interfaces are fetched and the wait
 * limit is worked out before Run, so a failure up to there leaves nothing to stop. Once the wait
 * returns, the graph is stopped first and the outcome is judged afterwards.
 */
#include "Playback.h"

#include <wrl/client.h>

#include <cstdio>

#include "Failure.h"

namespace qxplay {

using Microsoft::WRL::ComPtr;

namespace {

const DWORD SLACK_MS = 10000;
// When the graph cannot tell its duration.
const DWORD UNKNOWN_DURATION_TIMEOUT_MS = 120000;

double SecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

HRESULT PlayToCompletion(IGraphBuilder* graph, PlaybackResult& result) {
    if (!graph) return E_POINTER;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    ComPtr<IMediaSeeking> seeking;
    HRESULT hr = graph->QueryInterface(IID_PPV_ARGS(&control));
    if (FAILED(hr)) return Fail("QueryInterface(IMediaControl)", hr);
    // control.h gives IMediaEvent no __uuidof, hence the explicit IID.
    hr = graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(events.GetAddressOf()));
    if (FAILED(hr)) return Fail("QueryInterface(IMediaEvent)", hr);

    // Set ahead of the query because a missing IMediaSeeking, a failed GetDuration and a duration
    // of zero all end in the else branch, which only prints this value.
    result.timeoutMs = UNKNOWN_DURATION_TIMEOUT_MS;
    if (SUCCEEDED(graph->QueryInterface(IID_PPV_ARGS(&seeking))) &&
        SUCCEEDED(seeking->GetDuration(&result.duration)) && result.duration > 0) {
        // Durations count 100 ns units, 10000 to the millisecond: 900000000 units (90 s) give
        // 90000 + 10000 = 100000 ms.
        LONGLONG ms = result.duration / 10000 + SLACK_MS;
        result.timeoutMs = ms < static_cast<LONGLONG>(INFINITE - 1) ? static_cast<DWORD>(ms) : INFINITE - 1;
    } else {
        std::printf("Duration unknown; waiting at most %lu ms.\n", static_cast<unsigned long>(result.timeoutMs));
    }

    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    hr = control->Run();
    if (FAILED(hr)) return Fail("IMediaControl::Run", hr);

    LONG code = 0;
    hr = events->WaitForCompletion(static_cast<LONG>(result.timeoutMs), &code);
    result.secondsToComplete = SecondsSince(start);
    // Its result is kept apart from hr, so a failure to stop is reported only when playback itself
    // went well.
    HRESULT stopped = control->Stop();

    if (hr == E_ABORT) return Fail("waiting for EC_COMPLETE (timed out)", hr);
    if (FAILED(hr)) return Fail("IMediaEvent::WaitForCompletion", hr);
    // The wait also succeeds when playback ends through an error or a user abort, so the event
    // code has to be checked too.
    if (code != EC_COMPLETE) {
        char what[64];
        std::snprintf(what, sizeof what, "playback (ended with event 0x%lX, not EC_COMPLETE)",
                      static_cast<unsigned long>(code));
        return Fail(what, E_FAIL);
    }
    if (FAILED(stopped)) return Fail("IMediaControl::Stop", stopped);
    return S_OK;
}

}  // namespace qxplay
