#pragma once
// The format a QuickTime or MP4 audio track declares in the first entry of
// its sample description box ('stsd'): sound description version 0 and 1
// (16.16 rate, 16-bit channels and sample size) and version 2 (a 64-bit
// float rate, 32-bit channels and bits per channel).
#include <cstddef>
#include <cstdint>

struct SoundFormat {
    uint8_t type[4] = {};  // the sample entry's type: 'sowt', 'lpcm', 'mp4a', ...
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;  // uncompressed formats only
    uint16_t formatTag = 0;      // 1 PCM, 3 float, a WAVE tag for 'ms' types; else 0
    // Where the entry's own boxes ('esds', 'wave', ...) lie, from the start of 'stsd''s data.
    uint32_t boxesAt = 0;
    uint64_t boxesEnd = 0;
};

// The bytes of 'stsd' read, from its start: at most this many are needed.
const uint32_t kSoundDescriptionBytes = 8 + 8 + 8 + 20 + 36;

// 'stsd' holds at least the 'bytes' given, which may be fewer than the box.
// False when it holds no entry, or its first entry is too short for a sound
// description or longer than the box ('boxBytes').
bool ReadSoundFormat(const uint8_t* stsd, size_t bytes, uint64_t boxBytes, SoundFormat* format);

// The rate and channels of an MPEG-4 audio stream from its 'esds' box's data
// (the AudioSpecificConfig in its decoder configuration), which MP4 files
// hold truer than the sample entry (ffmpeg writes 2 channels there for mono
// AAC). Leaves 'format' as it is where the data does not tell.
void ReadEsdsFormat(const uint8_t* esds, size_t bytes, SoundFormat* format);
