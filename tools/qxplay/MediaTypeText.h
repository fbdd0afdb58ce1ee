#pragma once
#include <windows.h>
#include <dshow.h>
#include <mmreg.h>

#include <string>

namespace qxplay {

// Short form: "Audio/PCM 44100 Hz, 2 ch, 16 bit", "Video/RGB24 32x24", "Stream/AVI".
std::string MediaTypeText(const AM_MEDIA_TYPE& type);

// "PCM 44100 Hz, 2 ch, 16 bit" of a wave format.
std::string WaveFormatText(const WAVEFORMATEX& wave);

// Same rate, channels, sample size and encoding.
bool SameWaveFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b);

}  // namespace qxplay
