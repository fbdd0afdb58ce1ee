#include "AviWriter.h"

namespace avi {

namespace {

// Signed value of sample frame i on the first channel.
int SampleAt(const uint8_t* pcm, size_t i, size_t blockAlign, uint16_t bitsPerSample)
{
    const uint8_t* p = pcm + i * blockAlign;
    if (bitsPerSample == 8) return static_cast<int>(p[0]) - 128;
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

}  // namespace

double MeasureToneHz(const uint8_t* pcm, size_t bytes, uint32_t sampleRate,
                     uint16_t channels, uint16_t bitsPerSample)
{
    if (!pcm || sampleRate == 0 || channels == 0) return 0.0;
    if (bitsPerSample != 8 && bitsPerSample != 16) return 0.0;
    const size_t blockAlign = static_cast<size_t>(channels) * (bitsPerSample / 8);
    const size_t frames = bytes / blockAlign;

    // Zero crossings, each placed between the two samples around it by linear
    // interpolation; the span from the first to the last one holds an exact
    // number of half periods, so partial periods at the ends do not bias it.
    int count = 0;
    double firstAt = 0.0, lastAt = 0.0;
    bool havePrevious = false;
    int previous = 0;
    size_t previousAt = 0;
    for (size_t i = 0; i < frames; ++i) {
        int value = SampleAt(pcm, i, blockAlign, bitsPerSample);
        if (value == 0) continue;
        if (havePrevious && ((previous < 0) != (value < 0))) {
            double a = previous < 0 ? -previous : previous;
            double b = value < 0 ? -value : value;
            double at = previousAt + (i - previousAt) * (a / (a + b));
            if (count == 0) firstAt = at;
            lastAt = at;
            ++count;
        }
        havePrevious = true;
        previous = value;
        previousAt = i;
    }
    if (count < 2 || lastAt <= firstAt) return 0.0;
    double halfPeriods = count - 1;
    return halfPeriods / 2.0 / ((lastAt - firstAt) / sampleRate);
}

}  // namespace avi
