#include "PcmTone.h"

#include <algorithm>
#include <cmath>

namespace avi {

void AppendTone(const AudioTrack& track, uint64_t first, uint64_t frames, RiffWriter& out)
{
    const double kTwoPi = 6.283185307179586;
    const double amplitude = std::min(1.0, std::max(0.0, track.amplitude));
    const double cyclesPerFrame = track.toneHz / track.sampleRate;
    for (uint64_t n = first; n < first + frames; ++n) {
        // Keep only the fraction of the cycle count so that the phase stays
        // precise however long the track is.
        double cycles = cyclesPerFrame * static_cast<double>(n);
        double value = amplitude * std::sin(kTwoPi * (cycles - std::floor(cycles)));
        for (uint16_t c = 0; c < track.channels; ++c) {
            if (track.bitsPerSample == 8)
                out.U8(static_cast<uint8_t>(128 + std::lround(value * 127.0)));
            else
                out.I16(static_cast<int16_t>(std::lround(value * 32767.0)));
        }
    }
}

}  // namespace avi
