#pragma once
#include <cstdint>
#include <vector>

#include "AudioRoute.h"
#include "GraphSnapshot.h"
#include "OwnedMediaType.h"
#include "SampleCollector.h"

namespace qxplay {

// One input of the switcher that carries a track, in track order.
struct SwitcherTrack {
    int number = 0;          // 1-based, as the switcher numbers its tracks
    PinRef input;
    const WAVEFORMATEX* wave = nullptr;   // of the input's connection; null if not a wave format
};

std::vector<SwitcherTrack> ListSwitcherTracks(const GraphSnapshot& snapshot, const AudioRoute& route);

// One of the tracks mkavi writes when given none of its own.
struct DemoTone {
    int number;              // 1-based, in the file
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
    double toneHz;
    uint16_t language;
};

// The demo track whose tone this is, or null.
const DemoTone* FindDemoTone(double measuredHz);

struct DeliveryReport {
    bool measured = false;
    double toneHz = 0.0;
    int formatTrack = 0;     // the only track whose format is the delivered one; 0 if none or several
    int demoTrack = 0;       // the mkavi default track whose tone was heard; 0 if not a demo file or no match
};

// Measures the tone of the delivered bytes and names the track it came from; prints as it goes.
// fileSeconds: the graph's duration, to tell how much of the file's audio arrived (0 if unknown).
DeliveryReport ReportDelivery(const GraphSnapshot& snapshot, const AudioRoute& route,
                              const OwnedMediaType& delivered, const SampleCollector::Totals& totals,
                              const std::vector<uint8_t>& bytes, double fileSeconds);

}  // namespace qxplay
