/*
 * Works out from a graph snapshot where each audio stream ends and whether the streams meet in one
 * switcher. TraceAudioRoute starts at filters that put out audio without taking any in, and Follow
 * walks from each such pin downstream; then the first switcher's output is looked up. The result
 * holds indexes, not pointers, so it is meaningful only together with the snapshot it was traced
 * from. PrintAudioRoute needs that same pair.
 */
#include "AudioRoute.h"

#include <cstdio>

#include "SwitcherIds.h"
#include "Text.h"

namespace qxplay {

// Checks no bounds: ref must be set and must come from this snapshot.
const PinRecord& PinAt(const GraphSnapshot& snapshot, const PinRef& ref) {
    return snapshot.filters[static_cast<size_t>(ref.filter)].pins[static_cast<size_t>(ref.pin)];
}

// Recognises the two standard renderers by class identifier and any other by what it offers. The
// pin test comes first, so a filter that passes audio on is not taken for a renderer even if it
// has a volume control.
bool IsAudioRenderer(const FilterRecord& filter) {
    if (filter.clsid == CLSID_DSoundRender || filter.clsid == CLSID_AudioRender) return true;
    // Other renderers: a sink that takes volume control.
    for (const PinRecord& pin : filter.pins)
        if (pin.IsOutput()) return false;
    ComPtr<IBasicAudio> audio;
    // control.h gives IBasicAudio no __uuidof, hence the explicit IID.
    return SUCCEEDED(filter.filter->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(audio.GetAddressOf())));
}

// False for a graph without audio streams, so that "yes" is not printed for an empty list.
bool AudioRoute::EveryStreamEntersOneSwitcher() const {
    if (switcherCount != 1 || streams.empty()) return false;
    for (const AudioStream& stream : streams)
        if (!stream.entersSwitcher || stream.end.filter != switcher) return false;
    return true;
}

namespace {

bool HasAudioInput(const FilterRecord& filter) {
    for (const PinRecord& pin : filter.pins)
        if (!pin.IsOutput() && pin.CarriesAudio()) return true;
    return false;
}

// Looks for the very pin object first. The fallback by name accepts only pins of the opposite
// direction, since an input and an output of one filter may share a name.
int FindPeerPin(const FilterRecord& filter, const PinRecord& from) {
    for (size_t i = 0; i < filter.pins.size(); ++i)
        if (filter.pins[i].pin.Get() == from.peer.Get()) return static_cast<int>(i);
    for (size_t i = 0; i < filter.pins.size(); ++i)
        if (filter.pins[i].direction != from.direction && filter.pins[i].name == from.peerPinName)
            return static_cast<int>(i);
    return -1;
}

// The only connected audio output of a filter, or -1 when it has none or several.
int SingleAudioOutput(const FilterRecord& filter) {
    int found = -1;
    for (size_t i = 0; i < filter.pins.size(); ++i) {
        const PinRecord& pin = filter.pins[i];
        if (!pin.IsOutput() || !pin.IsConnected() || !pin.connection.IsAudio()) continue;
        // A second candidate makes the way onward ambiguous, so the stream is taken to end at this
        // filter.
        if (found >= 0) return -1;
        found = static_cast<int>(i);
    }
    return found;
}

// Walks from one output pin to the input pin where the stream ends. In a chain of splitter,
// decoder, switcher and renderer the end is the switcher's input, because the walk stops there
// although the switcher's output leads on.
AudioStream Follow(const GraphSnapshot& snapshot, PinRef origin) {
    AudioStream stream;
    stream.origin = origin;
    PinRef at = origin;
    // Bounded by the filter count, so a cycle cannot hold us.
    for (size_t step = 0; step <= snapshot.filters.size(); ++step) {
        const PinRecord& out = PinAt(snapshot, at);
        // No known peer: end stays unset, which is printed as "not rendered".
        if (!out.IsConnected() || out.peerFilter < 0) return stream;
        const FilterRecord& next = snapshot.filters[static_cast<size_t>(out.peerFilter)];
        PinRef input{out.peerFilter, FindPeerPin(next, out)};
        if (input.pin < 0) return stream;
        int onward = SingleAudioOutput(next);
        // The walk ends at a switcher, or at a filter with no single connected audio output, such
        // as a renderer.
        if (next.clsid == CLSID_NorvaneStreamSwitcher || onward < 0) {
            stream.end = input;
            stream.entersSwitcher = next.clsid == CLSID_NorvaneStreamSwitcher;
            return stream;
        }
        at = PinRef{out.peerFilter, onward};
    }
    // Reached only when the walk took more steps than there are filters, so it went round a cycle;
    // end is unset here too.
    return stream;
}

}  // namespace

AudioRoute TraceAudioRoute(const GraphSnapshot& snapshot) {
    AudioRoute route;
    for (size_t f = 0; f < snapshot.filters.size(); ++f) {
        const FilterRecord& filter = snapshot.filters[f];
        if (filter.clsid == CLSID_NorvaneStreamSwitcher) {
            // The count is tested before it is raised, so the index of the first switcher is kept
            // and later ones are only counted.
            if (route.switcherCount++ == 0) route.switcher = static_cast<int>(f);
            continue;
        }
        // A decoder's output continues a stream that started further up; counting it would list
        // the same stream twice. A splitter with three audio outputs and two decoders behind it
        // gives three streams.
        if (HasAudioInput(filter)) continue;
        for (size_t p = 0; p < filter.pins.size(); ++p) {
            const PinRecord& pin = filter.pins[p];
            if (pin.IsOutput() && pin.CarriesAudio())
                route.streams.push_back(Follow(snapshot, PinRef{static_cast<int>(f), static_cast<int>(p)}));
        }
    }

    // Only the first output pin is examined. If it is unconnected, outputSink stays negative and
    // the renderer flag keeps its default of false.
    if (route.switcher >= 0) {
        const FilterRecord& sw = snapshot.filters[static_cast<size_t>(route.switcher)];
        for (size_t p = 0; p < sw.pins.size(); ++p) {
            if (!sw.pins[p].IsOutput()) continue;
            route.switcherOutput = PinRef{route.switcher, static_cast<int>(p)};
            route.outputSink = sw.pins[p].peerFilter;
            if (route.outputSink >= 0)
                route.outputSinkIsAudioRenderer =
                    IsAudioRenderer(snapshot.filters[static_cast<size_t>(route.outputSink)]);
            break;
        }
    }
    return route;
}

namespace {

std::string PinName(const GraphSnapshot& snapshot, const PinRef& ref) {
    return Utf8(snapshot.filters[static_cast<size_t>(ref.filter)].name) + "." +
           Utf8(PinAt(snapshot, ref).name);
}

}  // namespace

void PrintAudioRoute(const GraphSnapshot& snapshot, const AudioRoute& route) {
    std::printf("Audio streams: %u\n", static_cast<unsigned>(route.streams.size()));
    for (const AudioStream& stream : route.streams) {
        std::printf("  %s", PinName(snapshot, stream.origin).c_str());
        if (!stream.end.IsSet()) {
            std::printf(" -> not rendered\n");
            continue;
        }
        const FilterRecord& end = snapshot.filters[static_cast<size_t>(stream.end.filter)];
        const char* kind = stream.entersSwitcher ? "switcher" : IsAudioRenderer(end) ? "audio renderer" : "sink";
        std::printf(" -> %s (%s)\n", PinName(snapshot, stream.end).c_str(), kind);
    }

    if (route.switcherCount == 0) {
        // Without a switcher, the count shows how many streams reached a renderer of their own
        // instead.
        size_t rendered = 0;
        for (const AudioStream& stream : route.streams)
            if (stream.end.IsSet() && IsAudioRenderer(snapshot.filters[static_cast<size_t>(stream.end.filter)]))
                ++rendered;
        std::printf("No Norvane Stream Switcher in the graph (module not registered?): "
                    "%u of %u audio streams have their own audio renderer.\n",
                    static_cast<unsigned>(rendered), static_cast<unsigned>(route.streams.size()));
        return;
    }

    // With several switchers the next line says "NO", as that test demands exactly one; the output
    // lines then describe the first switcher.
    if (route.switcherCount > 1)
        std::printf("%d switchers in the graph; the streams are split among them.\n", route.switcherCount);
    std::printf("Every audio stream enters one switcher: %s\n", route.EveryStreamEntersOneSwitcher() ? "yes" : "NO");
    if (route.outputSink < 0)
        std::printf("Switcher output feeds the audio renderer: NO (output not connected)\n");
    else
        std::printf("Switcher output feeds the audio renderer: %s (%s)\n",
                    route.OutputFeedsAudioRenderer() ? "yes" : "NO",
                    Utf8(snapshot.filters[static_cast<size_t>(route.outputSink)].name).c_str());
}

}  // namespace qxplay
