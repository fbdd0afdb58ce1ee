#pragma once
// Sine-tone PCM samples of an audio track, continuous across chunks.
#include <cstdint>

#include "AviWriter.h"
#include "RiffWriter.h"

namespace avi {

// Appends 'frames' sample frames of the track's tone, the first of them being
// frame 'first' of the track, so consecutive calls join without a phase jump.
void AppendTone(const AudioTrack& track, uint64_t first, uint64_t frames, RiffWriter& out);

}  // namespace avi
