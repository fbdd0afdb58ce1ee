#include "tests/kit/HeardTones.h"
#include "tools/avi/AviWriter.h"
#include <cmath>

namespace qxtest {

std::vector<BYTE> JoinedData(const std::vector<ReceivedSample>& samples)
{
    std::vector<BYTE> joined;
    for (const ReceivedSample& sample : samples)
        joined.insert(joined.end(), sample.bytes.begin(), sample.bytes.end());
    return joined;
}

std::vector<double> TonesPerWindow(const std::vector<BYTE>& pcm, const WAVEFORMATEX& format, unsigned windowMs)
{
    std::vector<double> tones;
    size_t window = static_cast<size_t>(format.nAvgBytesPerSec) * windowMs / 1000;
    if (format.nBlockAlign > 0)
        window -= window % format.nBlockAlign;
    if (window == 0)
        return tones;
    for (size_t at = 0; pcm.size() - at >= window; at += window)
        tones.push_back(avi::MeasureToneHz(pcm.data() + at, window, format.nSamplesPerSec, format.nChannels,
                                           format.wBitsPerSample));
    return tones;
}

::testing::AssertionResult AllTonesNear(const std::vector<double>& tones, double expectedHz, double tolerance)
{
    if (tones.empty())
        return ::testing::AssertionFailure() << "nothing long enough to measure was heard";
    for (size_t i = 0; i < tones.size(); i++) {
        if (std::fabs(tones[i] - expectedHz) > expectedHz * tolerance)
            return ::testing::AssertionFailure() << "window " << i << " of " << tones.size() << " carries "
                                                 << tones[i] << " Hz, not " << expectedHz << " Hz";
    }
    return ::testing::AssertionSuccess();
}

double SecondsOf(size_t bytes, const WAVEFORMATEX& format)
{
    return format.nAvgBytesPerSec ? static_cast<double>(bytes) / format.nAvgBytesPerSec : 0.0;
}

}  // namespace qxtest
