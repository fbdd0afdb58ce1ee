/*
 * Works out which switcher track was delivered from two separate signs, the format of the audio
 * and the tone measured in its bytes. ReportDelivery prints the amounts, measures the tone and
 * compares the format with the inputs found by ListSwitcherTracks. Only if those inputs match the
 * demo table does it look the tone up there as well. A step that cannot be done ends the report
 * early, with the remaining fields at their defaults. FindDemoTone uses the same table and
 * tolerance but needs no graph.
 */
#include "ToneReport.h"

#include <cmath>
#include <cstdio>

#include "tools/avi/AviWriter.h"
#include "MediaTypeText.h"
#include "Text.h"

namespace qxplay {

namespace {

// The rows must stay in file order, because ReportDelivery prints the array index plus one as the
// track number. Formats have to differ from row to row, and tones by more than ToneMatches
// tolerates, or the first match would hide the others.
const DemoTone g_DemoTracks[] = {
    {1, 44100, 2, 16, 440.0, 0x0409},
    {2, 48000, 1, 16, 660.0, 0x0407},
    {3, 22050, 2, 16, 880.0, 0x040c},
};
const size_t DEMO_TRACK_COUNT = sizeof g_DemoTracks / sizeof g_DemoTracks[0];

bool HasDemoFormat(const WAVEFORMATEX* w, const DemoTone& d) {
    return w && w->wFormatTag == WAVE_FORMAT_PCM && w->nSamplesPerSec == d.rate && w->nChannels == d.channels &&
           w->wBitsPerSample == d.bits;
}

// The switcher track that carries mkavi's default track d, or -1.
int FindDemoTrack(const std::vector<SwitcherTrack>& tracks, const DemoTone& d) {
    for (size_t i = 0; i < tracks.size(); ++i)
        if (HasDemoFormat(tracks[i].wave, d)) return static_cast<int>(i);
    return -1;
}

// Every default track present once, told apart by their formats, which differ pairwise.
bool IsDemoFile(const std::vector<SwitcherTrack>& tracks) {
    // The equal count matters: three distinct formats found among exactly three inputs leave no
    // room for a duplicate or an extra track.
    if (tracks.size() != DEMO_TRACK_COUNT) return false;
    for (const DemoTone& d : g_DemoTracks)
        if (FindDemoTrack(tracks, d) < 0) return false;
    return true;
}

// Zero-crossing counts wobble by a crossing or two per buffer; tones of the demo are far apart.
bool ToneMatches(double measured, double expected) {
    // Allows 2 percent but no less than 5 Hz. That is 8.8 Hz around 440, 13.2 around 660 and 17.6
    // around 880, so the ranges do not overlap; the floor applies only below 250 Hz.
    return std::fabs(measured - expected) <= std::fmax(5.0, expected * 0.02);
}

std::string TrackText(const GraphSnapshot& snapshot, const SwitcherTrack& track) {
    const PinRecord& pin = PinAt(snapshot, track.input);
    return "track " + std::to_string(track.number) + " (input \"" + Utf8(pin.name) + "\" <- " +
           snapshot.PeerText(pin) + ")";
}

}  // namespace

const DemoTone* FindDemoTone(double measuredHz) {
    for (const DemoTone& d : g_DemoTracks)
        if (ToneMatches(measuredHz, d.toneHz)) return &d;
    return nullptr;
}

std::vector<SwitcherTrack> ListSwitcherTracks(const GraphSnapshot& snapshot, const AudioRoute& route) {
    std::vector<SwitcherTrack> tracks;
    if (route.switcher < 0) return tracks;
    const FilterRecord& sw = snapshot.filters[static_cast<size_t>(route.switcher)];
    int number = 0;
    for (size_t p = 0; p < sw.pins.size(); ++p) {
        const PinRecord& pin = sw.pins[p];
        if (pin.IsOutput()) continue;
        // Counted before the connection is checked, so an unconnected input uses up its number:
        // with inputs 1 and 3 connected, the tracks are numbered 1 and 3.
        ++number;
        // The free input at the end carries no track.
        if (!pin.IsConnected()) continue;
        SwitcherTrack track;
        track.number = number;
        track.input = PinRef{route.switcher, static_cast<int>(p)};
        // Points to the format held by the snapshot, which therefore has to outlive the returned
        // list.
        track.wave = pin.connection.Wave();
        tracks.push_back(track);
    }
    return tracks;
}

DeliveryReport ReportDelivery(const GraphSnapshot& snapshot, const AudioRoute& route,
                              const OwnedMediaType& delivered, const SampleCollector::Totals& totals,
                              const std::vector<uint8_t>& bytes, double fileSeconds) {
    DeliveryReport report;
    const WAVEFORMATEX* wave = delivered.Wave();
    std::printf("Delivered to the renderer: %llu samples, %llu bytes, %s\n",
                static_cast<unsigned long long>(totals.samples), static_cast<unsigned long long>(totals.bytes),
                wave ? WaveFormatText(*wave).c_str() : MediaTypeText(delivered.Get()).c_str());
    if (totals.samples)
        std::printf("Sample times: %.3f s to %.3f s\n", totals.firstTime, totals.lastTime);
    if (wave && wave->nAvgBytesPerSec) {
        // 1764000 bytes at 176400 bytes per second make 10.00 s. A shortfall of up to a quarter
        // second is tolerated: for a 10 s file, 9.80 s passes and 9.70 s is marked SHORT.
        double seconds = static_cast<double>(totals.bytes) / wave->nAvgBytesPerSec;
        if (fileSeconds > 0)
            std::printf("Audio delivered: %.2f s of the file's %.2f s%s\n", seconds, fileSeconds,
                        seconds + 0.25 < fileSeconds ? " (SHORT)" : "");
        else
            std::printf("Audio delivered: %.2f s\n", seconds);
    }

    // These early returns leave measured false, which tells a tone that could not be measured from
    // a measured 0 Hz.
    if (!wave || wave->wFormatTag != WAVE_FORMAT_PCM || (wave->wBitsPerSample != 8 && wave->wBitsPerSample != 16) ||
        wave->nChannels == 0 || wave->nSamplesPerSec == 0) {
        std::printf("Tone: not measured (only 8- and 16-bit PCM can be)\n");
        return report;
    }
    if (bytes.empty()) {
        std::printf("Tone: not measured (no audio reached the renderer)\n");
        return report;
    }
    report.toneHz = avi::MeasureToneHz(bytes.data(), bytes.size(), wave->nSamplesPerSec, wave->nChannels,
                                       wave->wBitsPerSample);
    report.measured = true;
    std::printf("Measured tone: %.1f Hz\n", report.toneHz);

    std::vector<SwitcherTrack> tracks = ListSwitcherTracks(snapshot, route);
    int sameFormat = 0;
    for (const SwitcherTrack& track : tracks) {
        if (!track.wave || !SameWaveFormat(*track.wave, *wave)) continue;
        // Holds the first match for now; a second one makes the format ambiguous, and the field
        // goes back to 0 after the loop.
        if (sameFormat++ == 0) report.formatTrack = track.number;
        std::printf("Track with the delivered format: %s\n", TrackText(snapshot, track).c_str());
    }
    if (sameFormat == 0) std::printf("Track with the delivered format: none\n");
    if (sameFormat > 1) {
        std::printf("  (%d tracks share that format; the format alone does not tell them apart)\n", sameFormat);
        report.formatTrack = 0;
    }

    if (!IsDemoFile(tracks)) return report;
    for (size_t i = 0; i < DEMO_TRACK_COUNT; ++i) {
        const DemoTone& d = g_DemoTracks[i];
        if (!ToneMatches(report.toneHz, d.toneHz)) continue;
        // IsDemoFile has already found each demo format among these tracks, so FindDemoTrack
        // cannot give -1 and the index is valid.
        const SwitcherTrack& heard = tracks[static_cast<size_t>(FindDemoTrack(tracks, d))];
        report.demoTrack = heard.number;
        std::printf("Demo file: %.0f Hz is mkavi's audio track %u (%lu Hz, %u ch, language 0x%04X), "
                    "which the switcher has as %s\n",
                    d.toneHz, static_cast<unsigned>(i + 1), static_cast<unsigned long>(d.rate), d.channels,
                    d.language, TrackText(snapshot, heard).c_str());
        if (heard.number != static_cast<int>(i + 1))
            std::printf("  (the switcher numbers the tracks differently from the file)\n");
        // A 660 Hz tone in 44100 Hz stereo points to two different tracks and prints DISAGREE. So
        // does a formatTrack of 0, when no input or several have the delivered format.
        std::printf("Tone and format %s\n", report.formatTrack == report.demoTrack ? "agree" : "DISAGREE");
        return report;
    }
    std::printf("Demo file: the tone is none of mkavi's (440, 660, 880 Hz)\n");
    return report;
}

}  // namespace qxplay
