#pragma once
#include <string>

#include "DeliveredAudio.h"
#include "ToneReport.h"
#include "TrackTable.h"

namespace qxplay {

// Which track a piece of delivered audio came from, told by what it is: its
// tone, measured from the bytes, and its format, from the media type the
// switcher attached to its first sample.
struct HeardTrack {
    bool measured = false;
    std::string why;            // when not measured
    double toneHz = 0.0;
    std::string format;         // "PCM 44100 Hz, 2 ch, 16 bit"
    int byFormat = -1;          // the one track index of that format; -1 none, -2 several
    const DemoTone* demo = nullptr;  // mkavi's track of that tone, when the file is mkavi's demo
    int byTone = -1;            // the track index with that demo track's format
    double seconds = 0.0;       // of audio measured

    // The track heard: by tone on mkavi's demo file, else by format; -1 when unknown.
    int Index() const { return demo ? byTone : byFormat; }
};

HeardTrack IdentifyHeardTrack(const DeliveredAudio::Piece& piece, const TrackTable& table);

// "440.0 Hz, PCM 44100 Hz, 2 ch, 16 bit: index 1 "German (Germany)" (mkavi's track 1 ...)".
std::string HeardText(const HeardTrack& heard, const TrackTable& table);

}  // namespace qxplay
