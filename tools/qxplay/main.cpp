// qxplay: renders a media file, shows how its audio streams meet the Norvane Stream Switcher,
// lists the switcher's tracks and the file's tags, plays it, switches through every track
// and tells which track was heard after each switch.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <cstdio>

#include "AudioRoute.h"
#include "CommandLine.h"
#include "ContentTags.h"
#include "Failure.h"
#include "GrabberInsertion.h"
#include "GraphPrinter.h"
#include "GraphSnapshot.h"
#include "HResultText.h"
#include "MediaTypeText.h"
#include "Playback.h"
#include "PropertyFrame.h"
#include "SampleCollector.h"
#include "SwitchTour.h"
#include "Text.h"
#include "ToneReport.h"
#include "TrackTable.h"

using Microsoft::WRL::ComPtr;
using namespace qxplay;

namespace {

// Returned only after playback that ran to completion with the grabber in place and yielded no
// samples; failed calls go through ExitCodeFor instead.
const int EXIT_NO_AUDIO = 3;

// Plays the graph once and returns the exit code. The snapshot and route must describe this same
// graph before any change, because the pin to insert the grabber at is looked up in them. The
// collector is used only when the grabber goes in.
int PlayAndReport(IGraphBuilder* graph, const GraphSnapshot& snapshot, const AudioRoute& route,
                  bool allowGrab, SampleCollector* collector) {
    InsertedGrabber inserted;
    bool grab = allowGrab && route.OutputFeedsAudioRenderer();
    if (grab) {
        const PinRecord& output = PinAt(snapshot, route.switcherOutput);
        HRESULT hr = InsertGrabber(graph, output.pin.Get(), collector, GrabberCallback::Buffer, inserted);
        if (FAILED(hr)) return ExitCodeFor(hr);
        // The snapshot was taken before the insertion, so PeerText gives the peer recorded then,
        // which now sits behind the grabber.
        std::printf("Sample Grabber inserted: %s.%s -> Sample Grabber -> %s  [%s]\n",
                    Utf8(snapshot.filters[static_cast<size_t>(route.switcherOutput.filter)].name).c_str(),
                    Utf8(output.name).c_str(), snapshot.PeerText(output).c_str(),
                    MediaTypeText(inserted.delivered.Get()).c_str());
    } else if (!allowGrab) {
        std::printf("Playing without the Sample Grabber, as asked.\n");
    } else if (route.switcher >= 0) {
        std::printf("Playing without the Sample Grabber: the switcher does not feed an audio renderer.\n");
    } else {
        std::printf("Playing without the Sample Grabber: no switcher.\n");
    }

    std::printf("Playing...\n");
    // PlayToCompletion holds this thread until the end, so without the flush a redirected output
    // could keep this line back until then.
    std::fflush(stdout);
    PlaybackResult played;
    HRESULT hr = PlayToCompletion(graph, played);
    // Comes before the result is checked, so that a failed playback detaches the grabber too.
    DetachGrabber(inserted);
    if (FAILED(hr)) return ExitCodeFor(hr);
    // Durations count units of 100 ns, so 25,000,000 divided by 1e7 prints as 2.50 s.
    std::printf("EC_COMPLETE after %.2f s (file duration %.2f s)\n", played.secondsToComplete,
                static_cast<double>(played.duration) / 1e7);
    // Without the grabber the collector has received nothing, so there is nothing to judge and
    // completion alone counts as success.
    if (!grab) return 0;

    SampleCollector::Totals totals = collector->GetTotals();
    std::vector<uint8_t> bytes = collector->TakeBytes();
    ReportDelivery(snapshot, route, inserted.delivered, totals, bytes, static_cast<double>(played.duration) / 1e7);
    // Tested after the report, so a run without sound still prints its delivery details.
    if (totals.samples == 0) {
        std::fprintf(stderr, "qxplay: no audio reached the renderer\n");
        return EXIT_NO_AUDIO;
    }
    return 0;
}

// Holds the graph and the interfaces taken from it in locals, so they are released on every return
// path, before main gives up the collector and closes COM.
int RunPlayer(const Options& options, SampleCollector* collector) {
    ComPtr<IGraphBuilder> graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph));
    if (FAILED(hr)) return ExitCodeFor(Fail("CoCreateInstance(CLSID_FilterGraph)", hr));

    std::printf("File: %s\n", Utf8(options.file).c_str());
    hr = graph->RenderFile(options.file.c_str(), nullptr);
    if (FAILED(hr)) return ExitCodeFor(Fail("IGraphBuilder::RenderFile", hr));
    // Other success codes, such as VFW_S_PARTIAL_RENDER, pass the FAILED test above, so the partly
    // rendered graph is still listed and played.
    if (hr != S_OK) std::printf("RenderFile: %s (not every stream was rendered)\n", HResultText(hr).c_str());

    GraphSnapshot snapshot;
    hr = TakeSnapshot(graph.Get(), snapshot);
    if (FAILED(hr)) return ExitCodeFor(hr);
    PrintGraph(snapshot);
    AudioRoute route = TraceAudioRoute(snapshot);
    PrintAudioRoute(snapshot, route);

    // The switcher's own account of its tracks and of the file.
    SwitcherInterfaces sw;
    // With no switcher the three pointers stay null and Complete() is false, which skips the track
    // listing here and the tour below.
    if (route.switcher >= 0)
        sw = GetSwitcherInterfaces(snapshot.filters[static_cast<size_t>(route.switcher)].filter.Get());
    if (sw.Complete()) {
        PrintTrackTable(ReadTrackTable(sw));
        PrintSourceAndTags(sw);
    }

    // Showing the pages takes precedence over playing: the run ends here whatever the play and
    // tour options say.
    if (options.page) return ExitCodeFor(ShowSwitcherPages(graph.Get()));
    if (!options.play) return 0;
    // The tour needs all four conditions. If one fails, plain playback follows; with grabbing
    // turned off, for example, PlayAndReport plays without the grabber and says so.
    if (options.tour && options.grab && sw.Complete() && route.OutputFeedsAudioRenderer())
        return PlayWithSwitchTour(graph.Get(), snapshot, route, sw);
    return PlayAndReport(graph.Get(), snapshot, route, options.grab, collector);
}

}  // namespace

int main() {
    Options options;
    if (!ParseCommandLine(options)) {
        PrintUsage();
        return 2;
    }

    // A failure returns without CoUninitialize, which must balance successful calls only.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) return ExitCodeFor(Fail("CoInitializeEx", hr));

    // Reference counted, so it is given up through Release below, not deleted.
    SampleCollector* collector = new SampleCollector();
    int code = RunPlayer(options, collector);
    // The graph and its grabber are gone by now; ours must be the last reference.
    ULONG left = collector->Release();
    // Leftover references only cause a warning; the exit code from the run stands.
    if (left != 0) std::fprintf(stderr, "qxplay: warning: %lu references to the sample callback remain\n",
                                static_cast<unsigned long>(left));

    CoUninitialize();
    std::fflush(stdout);
    return code;
}
