#pragma once
// Writes small AVI 1.0 test movies: PCM sine-tone audio tracks with stream
// languages, an optional solid-colour video stream and INFO tags. Every byte
// is written explicitly little-endian, so the output is the same on any host.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace avi {

struct AudioTrack {
    uint32_t sampleRate = 44100;   // 1 .. 1000000
    uint16_t channels = 2;         // 1 .. 16
    uint16_t bitsPerSample = 16;   // 8 or 16 PCM
    double   toneHz = 440.0;       // sine tone, same in every channel; tells tracks apart
    double   amplitude = 0.5;      // of full scale, clamped to 0 .. 1
    uint16_t language = 0;         // stream header language word (e.g. 0x0409)
    std::string name;              // optional stream name chunk (strn), at most 1024 bytes; empty = none
};

struct VideoTrack {                // uncompressed 24-bit RGB frames (BI_RGB), solid colour
    uint32_t width = 32, height = 24, fps = 10;   // 1 .. 4096, 1 .. 4096, 1 .. 1000
    uint16_t language = 0;         // stream header language word of the video stream
};

struct InfoTag { std::string id; std::string value; };   // id = 4 chars, e.g. "INAM"; value <= 64 KiB

struct Movie {
    double seconds = 2.0;
    bool hasVideo = false;
    VideoTrack video;              // written as stream 0 when hasVideo
    std::vector<AudioTrack> audio; // then one audio stream each, in order
    std::vector<InfoTag> info;     // LIST INFO after hdrl, before movi
    uint32_t chunkMs = 100;        // audio chunk duration (interleaving granularity), 1 .. 10000
    // Payload size of a 'JUNK' chunk placed inside hdrl before the first
    // stream list; lets a file push its stream headers past a given offset.
    uint32_t junkBeforeHeaders = 0;
};

// The whole file in memory. Empty when the movie cannot be written: no stream
// at all, a value outside the ranges noted above, an INFO id that is not four
// characters, or a file that would exceed 2 GiB.
std::vector<uint8_t> BuildAvi(const Movie& movie);

// False when the movie cannot be built or the file cannot be written.
bool WriteAviFile(const std::string& path, const Movie& movie);

// The tone a track's samples carry, measured from 16-bit/8-bit PCM bytes on the
// first channel (zero crossings over the time they span); used by tests and the
// demo player to tell which track was delivered. 0 when fewer than two
// crossings are found or the format is not 8/16-bit PCM.
double MeasureToneHz(const uint8_t* pcm, size_t bytes, uint32_t sampleRate,
                     uint16_t channels, uint16_t bitsPerSample);

}  // namespace avi
