#pragma once
// Header only and portable: the native tests of the tag editor use it too.
#include "tools/avi/AviWriter.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qxtest {

// The tag editor's test movie: a video stream in English (0x409), then two
// audio streams, English and German (0x407).
inline avi::Movie TwoLanguageMovie(double seconds, bool hasVideo = true)
{
    avi::Movie movie;
    movie.seconds = seconds;
    movie.hasVideo = hasVideo;
    movie.video.language = 0x409;
    movie.audio.resize(2);
    movie.audio[0].language = 0x409;
    movie.audio[1].language = 0x407;
    return movie;
}

// The language words of the stream headers in the first 4096 bytes, in file
// order: the test's own search for "strh", not the product's parser.
inline std::vector<uint16_t> LanguageWords(const std::vector<uint8_t>& bytes)
{
    std::vector<uint16_t> words;
    for (size_t k = 0; k + 24 <= bytes.size() && k < 4096; ++k)
        if (std::equal(bytes.begin() + k, bytes.begin() + k + 4, "strh"))
            words.push_back(static_cast<uint16_t>(bytes[k + 22] | bytes[k + 23] << 8));
    return words;
}

// The bytes in which two files differ, a difference in length counted too.
inline size_t DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

}  // namespace qxtest
