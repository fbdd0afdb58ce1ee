#pragma once
#include <vector>

#include "GraphSnapshot.h"

namespace qxplay {

struct PinRef {
    int filter = -1;   // index into GraphSnapshot::filters
    int pin = -1;      // index into that filter's pins
    bool IsSet() const { return filter >= 0 && pin >= 0; }
};

// One audio stream of the source, followed downstream through single-output filters (decoders).
struct AudioStream {
    PinRef origin;           // the output pin where the stream first appears as audio
    PinRef end;              // the input pin it ends in; unset when it is not rendered
    bool entersSwitcher = false;
};

struct AudioRoute {
    std::vector<AudioStream> streams;
    int switcher = -1;           // first switcher in the graph
    int switcherCount = 0;
    PinRef switcherOutput;       // the switcher's output pin
    int outputSink = -1;         // the filter that output feeds
    bool outputSinkIsAudioRenderer = false;

    bool EveryStreamEntersOneSwitcher() const;
    bool OutputFeedsAudioRenderer() const { return outputSink >= 0 && outputSinkIsAudioRenderer; }
};

const PinRecord& PinAt(const GraphSnapshot& snapshot, const PinRef& ref);
bool IsAudioRenderer(const FilterRecord& filter);

AudioRoute TraceAudioRoute(const GraphSnapshot& snapshot);

// The plain statement: do all audio streams meet in one switcher, and does it feed the renderer.
void PrintAudioRoute(const GraphSnapshot& snapshot, const AudioRoute& route);

}  // namespace qxplay
