#pragma once
#include "MediaType.h"
#include <gtest/gtest.h>
#include <string>

namespace qxtest {

// PCM audio with a WAVEFORMATEX format block.
CMediaType PcmType(DWORD samplesPerSecond, WORD channels, WORD bitsPerSample);
// 32-bit float audio, as Wine's splitter lists decoded Vorbis first.
CMediaType FloatType(DWORD samplesPerSecond, WORD channels);
// Compressed audio (MPEG-1 audio payload): audio, but not PCM.
CMediaType NonPcmType();
// A video type, for pins that are meant to take anything.
CMediaType VideoType();
// Major type, subtype and format type only, no format block.
CMediaType BareType(const GUID& major, const GUID& subtype);

// Major type, subtype, format type and format bytes agree.
bool SameMediaType(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);
::testing::AssertionResult MediaTypesEqual(const AM_MEDIA_TYPE& expected, const AM_MEDIA_TYPE& actual);
std::string Describe(const AM_MEDIA_TYPE& mt);

}  // namespace qxtest
