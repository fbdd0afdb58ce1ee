#include "tests/kit/ToneMovieFile.h"
#include <windows.h>

namespace qxtest {

ToneMovieFile::ToneMovieFile(const avi::Movie& movie)
{
    char folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length > MAX_PATH)
        return;
    static LONG counter = 0;
    m_narrowPath = std::string(folder) + "qxmovie-" + std::to_string(GetCurrentProcessId()) + "-" +
                   std::to_string(InterlockedIncrement(&counter)) + ".avi";
    m_path.assign(m_narrowPath.begin(), m_narrowPath.end());  // the temporary folder's path is ASCII here
    m_written = avi::WriteAviFile(m_narrowPath, movie);
}

ToneMovieFile::~ToneMovieFile()
{
    if (!m_narrowPath.empty())
        DeleteFileA(m_narrowPath.c_str());
}

avi::AudioTrack ToneTrack(uint32_t sampleRate, uint16_t channels, double toneHz)
{
    avi::AudioTrack track;
    track.sampleRate = sampleRate;
    track.channels = channels;
    track.bitsPerSample = 16;
    track.toneHz = toneHz;
    return track;
}

}  // namespace qxtest
