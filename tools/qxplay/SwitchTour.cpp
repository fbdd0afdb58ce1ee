/*
 * Plays a graph, switches through its audio tracks and judges each switch by the sound that came
 * out. The track table is read first; then the renderer is swapped if the formats demand it, a
 * grabber goes in behind the switcher and the graph runs. Each round restarts the collector, calls
 * Enable, listens, and compares the track recognised in the captured audio with the one requested.
 * After the last round the file plays out, and only then is the graph stopped and the grabber
 * detached. The audio callback is held by a reference that each exit after its creation must
 * release.
 */
#include "SwitchTour.h"

#include <wrl/client.h>

#include <cstdio>
#include <string>

#include "DeliveredAudio.h"
#include "Failure.h"
#include "GrabberInsertion.h"
#include "HResultText.h"
#include "HeardTrack.h"
#include "MediaTypeText.h"
#include "Text.h"

namespace qxplay {

using Microsoft::WRL::ComPtr;

namespace {

const DWORD FIRST_LISTEN_MS = 600;
const DWORD LISTEN_MS = 700;
const DWORD SLACK_MS = 10000;
const int EXIT_NO_AUDIO = 3;
const int EXIT_NOT_AS_ASKED = 4;

// qedit's Null Renderer; the platform headers do not declare its class.
const CLSID CLSID_QeditNullRenderer = {
    0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

double SecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Whether the tracks differ in what Wine's DirectSound renderer cannot follow
// in the middle of a stream: channel count or sample size.
bool LayoutsDiffer(const TrackTable& table) {
    const WAVEFORMATEX* first = nullptr;
    for (const TrackRow& row : table.rows) {
        const WAVEFORMATEX* w = row.type.Wave();
        // Rows without a wave format cannot be compared and are passed over. The sample rate is
        // not looked at: 44100 Hz and 22050 Hz, both 16-bit stereo, count as the same layout,
        // while stereo beside mono does not.
        if (!row.IsAudioTrack() || !w) continue;
        if (!first) first = w;
        if (w->nChannels != first->nChannels || w->wBitsPerSample != first->wBitsPerSample) return true;
    }
    return false;
}

// Gives the first pin of that direction in enumeration order, connected or not, with a reference
// for the caller. Null means there is none or the pins could not be enumerated.
ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION dir;
        if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == direction) return pin;
    }
    return nullptr;
}

// "filter.pin" of what a pin is connected to, or "-".
std::string PeerName(IPin* pin) {
    ComPtr<IPin> peer;
    if (!pin || FAILED(pin->ConnectedTo(&peer))) return "-";
    PIN_INFO info = {};
    if (FAILED(peer->QueryPinInfo(&info))) return "-";
    std::string name = Utf8(info.achName);
    if (info.pFilter) {
        FILTER_INFO filterInfo = {};
        if (SUCCEEDED(info.pFilter->QueryFilterInfo(&filterInfo))) {
            name = Utf8(filterInfo.achName) + "." + name;
            // QueryFilterInfo adds a reference to the graph and QueryPinInfo one to the filter.
            // Both have to be released here, or the graph and its filters would outlive their last
            // user.
            if (filterInfo.pGraph) filterInfo.pGraph->Release();
        }
        info.pFilter->Release();
    }
    return name;
}

// Puts a Null Renderer in the place of the filter the output feeds; says which one that was.
// Done before the grabber goes in, so that every connection after it agrees on fresh allocators.
HRESULT ReplaceRenderer(IGraphBuilder* graph, IPin* output, std::string& replaced) {
    ComPtr<IPin> rendererIn;
    if (FAILED(output->ConnectedTo(&rendererIn))) return Fail("finding the audio renderer", VFW_E_NOT_CONNECTED);
    PIN_INFO info = {};
    HRESULT hr = rendererIn->QueryPinInfo(&info);
    if (FAILED(hr)) return Fail("IPin::QueryPinInfo on the audio renderer", hr);
    ComPtr<IBaseFilter> renderer;
    // QueryPinInfo has already added this reference, so Attach takes it over without another
    // AddRef. It also keeps the renderer alive through RemoveFilter.
    renderer.Attach(info.pFilter);
    FILTER_INFO filterInfo = {};
    if (SUCCEEDED(renderer->QueryFilterInfo(&filterInfo))) {
        replaced = Utf8(filterInfo.achName);
        if (filterInfo.pGraph) filterInfo.pGraph->Release();
    }
    // Removing the filter breaks its connections as well, which leaves the output pin free for
    // ConnectDirect below.
    hr = graph->RemoveFilter(renderer.Get());
    if (FAILED(hr)) return Fail("IFilterGraph::RemoveFilter(audio renderer)", hr);

    ComPtr<IBaseFilter> nullRenderer;
    hr = CoCreateInstance(CLSID_QeditNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&nullRenderer));
    if (FAILED(hr)) return Fail("CoCreateInstance(CLSID_NullRenderer)", hr);
    hr = graph->AddFilter(nullRenderer.Get(), L"Null Renderer");
    if (FAILED(hr)) return Fail("IFilterGraph::AddFilter(Null Renderer)", hr);
    ComPtr<IPin> nullIn = FirstPin(nullRenderer.Get(), PINDIR_INPUT);
    if (!nullIn) return Fail("finding the Null Renderer's input", VFW_E_NOT_FOUND);
    // ConnectDirect puts no other filter in between, and the null media type leaves the two pins
    // to agree on one.
    hr = graph->ConnectDirect(output, nullIn.Get(), nullptr);
    if (FAILED(hr)) return Fail("ConnectDirect(switcher output, Null Renderer input)", hr);
    return S_OK;
}

// A timeout of 0 turns the wait into a poll, which gives E_ABORT while the file still plays. The
// event code is not examined, so an end through an error counts as completed too.
bool Completed(IMediaEvent* events) {
    LONG code = 0;
    return events->WaitForCompletion(0, &code) == S_OK;
}

// Lets the file play for a while; false when it ended meanwhile.
bool Listen(IMediaEvent* events, DWORD ms) {
    // Polls before each sleep, so 600 ms means 12 polls. An end during the last sleep goes
    // unnoticed here and is seen by the next poll. The count adds up sleeps rather than clock
    // time, so the real wait is somewhat longer.
    for (DWORD waited = 0; waited < ms; waited += 50) {
        if (Completed(events)) return false;
        Sleep(50);
    }
    return true;
}

std::string SecondsText(IMediaSeeking* seeking) {
    LONGLONG position = 0;
    if (!seeking || FAILED(seeking->GetCurrentPosition(&position))) return "at an unknown position";
    char text[32];
    // Positions count 100 ns units: 12500000 / 1e7 prints as 1.25 s.
    std::snprintf(text, sizeof text, "at %.2f s", static_cast<double>(position) / 1e7);
    return text;
}

std::string TrackName(const TrackTable& table, LONG index) {
    // Searches by the stored index and not by position in rows, because ReadTrackTable leaves out
    // entries it could not read and the two can then differ.
    for (const TrackRow& row : table.rows)
        if (row.index == index) return "\"" + Utf8(row.name) + "\"";
    return "(no such entry)";
}

}  // namespace

int PlayWithSwitchTour(IGraphBuilder* graph, const GraphSnapshot& snapshot, const AudioRoute& route,
                       const SwitcherInterfaces& sw) {
    TrackTable table = ReadTrackTable(sw);
    LONG tracks = 0;
    // The loop below uses 0 to tracks - 1 as stream indexes, which relies on the audio tracks
    // standing ahead of the other entries.
    for (const TrackRow& row : table.rows) tracks += row.IsAudioTrack() ? 1 : 0;

    const PinRecord& output = PinAt(snapshot, route.switcherOutput);
    HRESULT hr = S_OK;
    if (LayoutsDiffer(table)) {
        std::string replaced;
        hr = ReplaceRenderer(graph, output.pin.Get(), replaced);
        if (FAILED(hr)) return ExitCodeFor(hr);
        std::printf("The tracks differ in channel count or sample size, which Wine's DirectSound renderer cannot\n"
                    "follow within a stream: \"%s\" is replaced by the Null Renderer for the tour.\n",
                    replaced.c_str());
    }
    // Read after a possible change of renderer, since the new connection may have settled on
    // another type, and the collector is built for the type found here.
    OwnedMediaType connected;
    hr = output.pin->ConnectionMediaType(connected.Receive());
    if (FAILED(hr)) return ExitCodeFor(Fail("IPin::ConnectionMediaType on the switcher output", hr));
    DeliveredAudio* audio = new DeliveredAudio(connected.Get());
    InsertedGrabber inserted;
    hr = InsertGrabber(graph, output.pin.Get(), audio, GrabberCallback::Sample, inserted);
    if (FAILED(hr)) {
        audio->Release();
        return ExitCodeFor(hr);
    }
    std::printf("Sample Grabber inserted: %s.%s -> Sample Grabber -> %s  [%s]\n",
                Utf8(snapshot.filters[static_cast<size_t>(route.switcherOutput.filter)].name).c_str(),
                Utf8(output.name).c_str(), PeerName(FirstPin(inserted.filter.Get(), PINDIR_OUTPUT).Get()).c_str(),
                MediaTypeText(inserted.delivered.Get()).c_str());

    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    ComPtr<IMediaSeeking> seeking;
    graph->QueryInterface(IID_PPV_ARGS(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(events.GetAddressOf()));
    graph->QueryInterface(IID_PPV_ARGS(&seeking));
    // The queries above are not checked singly, as a failed one leaves its pointer null. Control
    // and events are indispensable; seeking only supplies the duration and the printed positions,
    // so the tour runs without it.
    if (!control || !events) {
        DetachGrabber(inserted);
        audio->Release();
        return ExitCodeFor(Fail("QueryInterface(IMediaControl, IMediaEvent)", E_NOINTERFACE));
    }
    LONGLONG duration = 0;
    // With 0 for an unknown duration, the final wait comes down to SLACK_MS alone.
    if (!seeking || FAILED(seeking->GetDuration(&duration))) duration = 0;

    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    hr = control->Run();
    if (FAILED(hr)) {
        DetachGrabber(inserted);
        audio->Release();
        return ExitCodeFor(Fail("IMediaControl::Run", hr));
    }
    std::printf("Playing, and switching through every track with IAMStreamSelect::Enable; the track heard is\n"
                "told by the tone measured in the audio the Sample Grabber passed on, and by its format:\n");
    std::fflush(stdout);

    int code = 0;
    bool playing = Listen(events.Get(), FIRST_LISTEN_MS);
    HeardTrack heard = IdentifyHeardTrack(audio->Take(), table);
    std::printf("  before any switch, active index %ld\n      heard %s\n", static_cast<long>(table.activeTrack),
                HeardText(heard, table).c_str());
    // The demo number counts from 1 and Index() from 0, so file track 2 is in order at index 1 and
    // out of order at index 0.
    bool outOfOrder = heard.demo && heard.Index() >= 0 && heard.demo->number != heard.Index() + 1;
    // Set before the loop, which replaces only a code of 0, so this result outlasts any wrong
    // switch found later. The tour goes on regardless.
    if (!heard.measured) code = EXIT_NO_AUDIO;

    // Starts behind the active track so that the tour ends on it: with 3 tracks and index 1
    // active, the targets are 2, 0, 1. An active index out of range gives 0, 1, 2. With no tracks
    // the loop body is never entered, so the modulo cannot divide by zero.
    LONG first = table.activeTrack >= 0 && table.activeTrack < tracks ? table.activeTrack : tracks - 1;
    for (LONG k = 1; k <= tracks && playing; ++k) {
        LONG target = (first + k) % tracks;
        // Taken before Enable, so that it tells where in the file the switch was requested.
        std::string where = SecondsText(seeking.Get());
        audio->Restart();
        LARGE_INTEGER before;
        // The clock encloses the Enable call alone; the listening time is not part of the printed
        // milliseconds.
        QueryPerformanceCounter(&before);
        hr = sw.select->Enable(target, AMSTREAMSELECTENABLE_ENABLE);
        double ms = SecondsSince(before) * 1000.0;
        // If the file ends during this wait, the round is still judged on what was captured, and
        // the loop condition prevents the next one.
        playing = Listen(events.Get(), LISTEN_MS);
        heard = IdentifyHeardTrack(audio->Take(), table);
        // All three must hold: a call that succeeded, audio that could be measured, and the
        // requested index. Silence after a switch therefore counts as a miss.
        bool asked = SUCCEEDED(hr) && heard.measured && heard.Index() == target;
        std::printf("  Enable(%ld) %s %s -> %s in %.1f ms\n      heard %s: %s\n", static_cast<long>(target),
                    TrackName(table, target).c_str(), where.c_str(), hr == S_OK ? "S_OK" : HResultText(hr).c_str(),
                    ms, HeardText(heard, table).c_str(), asked ? "as asked" : "NOT THE TRACK ASKED FOR");
        if (heard.demo && heard.Index() >= 0 && heard.demo->number != heard.Index() + 1) outOfOrder = true;
        if (!asked && code == 0) code = EXIT_NOT_AS_ASKED;
    }
    if (!playing) std::printf("  (the file ended before every track was heard)\n");
    if (outOfOrder)
        std::printf("  The switcher's tracks are not in the file's order: Wine's splitter hands the streams over\n"
                    "  in an order of its own, so a name given by position (stream headers, settings file) can\n"
                    "  belong to another stream than the one heard.\n");
    std::fflush(stdout);

    LONGLONG waitMs = duration / 10000 + SLACK_MS;
    LONG eventCode = 0;
    // The parameter is a signed long, so the limit is capped at its maximum; a larger value would
    // turn negative in the cast, and -1 means waiting forever.
    hr = events->WaitForCompletion(static_cast<LONG>(waitMs < 0x7fffffff ? waitMs : 0x7fffffff), &eventCode);
    double seconds = SecondsSince(start);
    control->Stop();
    DetachGrabber(inserted);
    // Comes after Stop and DetachGrabber, when nothing should hold the callback any longer and the
    // count should be 0. A remainder only brings a warning and does not change the exit code.
    ULONG left = audio->Release();
    if (left != 0)
        std::fprintf(stderr, "qxplay: warning: %lu references to the sample callback remain\n",
                     static_cast<unsigned long>(left));
    if (hr == E_ABORT) return ExitCodeFor(Fail("waiting for EC_COMPLETE (timed out)", hr));
    if (FAILED(hr)) return ExitCodeFor(Fail("IMediaEvent::WaitForCompletion", hr));
    std::printf("EC_COMPLETE after %.2f s (file duration %.2f s; every switch seeks back to where it was)\n",
                seconds, static_cast<double>(duration) / 1e7);
    return code;
}

}  // namespace qxplay
