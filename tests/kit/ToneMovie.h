#pragma once
#include "tests/kit/SourceSettings.h"
#include "tools/avi/AviWriter.h"
#include <dshow.h>
#include <string>
#include <vector>

namespace qxtest {

// An AVI file on disk whose PCM audio tracks each carry a tone of their own,
// for graphs that Wine's File Source and splitter build from a real file. The
// settings file beside it can be written too; both go at the end.
class ToneMovie {
public:
    ToneMovie(std::vector<avi::AudioTrack> tracks, double seconds);
    // Any movie AviWriter can write, a video stream included.
    explicit ToneMovie(const avi::Movie& movie);
    ~ToneMovie();
    ToneMovie(const ToneMovie&) = delete;
    ToneMovie& operator=(const ToneMovie&) = delete;

    bool Written() const { return m_written; }
    // Why the file was not written: the path and the C library's and Win32's error.
    const std::string& Error() const { return m_error; }
    const std::wstring& Path() const { return m_settings.MediaPath(); }
    double Seconds() const { return m_seconds; }
    const std::vector<avi::AudioTrack>& Tracks() const { return m_tracks; }

    // A key of the settings file's section "QXT".
    bool SetSetting(const char* key, const char* value) { return m_settings.Set(key, value); }

    // The track whose rate, channel count and sample size a PCM type carries,
    // or null. Wine's splitter offers the streams in an order of its own, so a
    // stream is known by its format.
    const avi::AudioTrack* TrackWithFormat(const AM_MEDIA_TYPE& mt) const;

private:
    SourceSettings m_settings;
    std::vector<avi::AudioTrack> m_tracks;
    double m_seconds;
    bool m_written = false;
    std::string m_error;
};

// A sine-tone PCM track of 16-bit samples.
avi::AudioTrack ToneTrack(uint32_t sampleRate, uint16_t channels, double toneHz);

// Three tracks that differ in rate, channel count and tone.
std::vector<avi::AudioTrack> ThreeDistinctTracks();

}  // namespace qxtest
