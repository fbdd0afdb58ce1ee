#pragma once
#include "tools/avi/AviWriter.h"
#include <string>

namespace qxtest {

// An AVI test movie written to a file of its own in the temporary folder for
// as long as the object lives.
class ToneMovieFile {
public:
    explicit ToneMovieFile(const avi::Movie& movie);
    ~ToneMovieFile();
    ToneMovieFile(const ToneMovieFile&) = delete;
    ToneMovieFile& operator=(const ToneMovieFile&) = delete;

    bool Written() const { return m_written; }
    const std::wstring& Path() const { return m_path; }

private:
    std::string m_narrowPath;
    std::wstring m_path;
    bool m_written = false;
};

// A sine-tone PCM track of 16-bit samples.
avi::AudioTrack ToneTrack(uint32_t sampleRate, uint16_t channels, double toneHz);

}  // namespace qxtest
