#include "tests/kit/ToneMovie.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/Win32Error.h"
#include <windows.h>
#include <cerrno>
#include <cstring>

namespace qxtest {

namespace {

std::string Ansi(const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string ansi(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &ansi[0], length, nullptr, nullptr);
    ansi.resize(static_cast<size_t>(length - 1));
    return ansi;
}

avi::Movie AudioOnly(std::vector<avi::AudioTrack> tracks, double seconds)
{
    avi::Movie movie;
    movie.seconds = seconds;
    movie.audio = std::move(tracks);
    return movie;
}

}  // namespace

ToneMovie::ToneMovie(std::vector<avi::AudioTrack> tracks, double seconds)
    : ToneMovie(AudioOnly(std::move(tracks), seconds))
{
}

ToneMovie::ToneMovie(const avi::Movie& movie) : m_tracks(movie.audio), m_seconds(movie.seconds)
{
    errno = 0;
    SetLastError(ERROR_SUCCESS);
    m_written = avi::WriteAviFile(Ansi(Path()), movie);
    if (!m_written) {
        int c = errno;
        DWORD win32 = GetLastError();
        m_error = "writing the movie " + Utf8(Path()) + " (as " + Ansi(Path()) + ") failed: errno " +
                  std::to_string(c) + " (" + std::strerror(c) + "), " + Win32ErrorText(win32);
    }
}

ToneMovie::~ToneMovie()
{
    DeleteFileW(Path().c_str());
}

const avi::AudioTrack* ToneMovie::TrackWithFormat(const AM_MEDIA_TYPE& mt) const
{
    if (mt.majortype != MEDIATYPE_Audio || mt.subtype != MEDIASUBTYPE_PCM || mt.formattype != FORMAT_WaveFormatEx ||
        !mt.pbFormat || mt.cbFormat < sizeof(WAVEFORMATEX))
        return nullptr;
    const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    for (const avi::AudioTrack& track : m_tracks) {
        if (format->nSamplesPerSec == track.sampleRate && format->nChannels == track.channels &&
            format->wBitsPerSample == track.bitsPerSample)
            return &track;
    }
    return nullptr;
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

std::vector<avi::AudioTrack> ThreeDistinctTracks()
{
    return {ToneTrack(44100, 2, 300.0), ToneTrack(22050, 1, 700.0), ToneTrack(32000, 2, 1500.0)};
}

}  // namespace qxtest
