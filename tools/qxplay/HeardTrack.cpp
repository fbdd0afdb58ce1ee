/*
 * Works out which track a piece of captured audio belongs to, using two independent clues. The
 * format is compared with each audio row of the track table, and the measured tone is looked up
 * among the demo tones, but only when the table looks like the demo file. HeardText then puts the
 * result into words and points out when the two clues disagree. Audio that cannot be measured
 * leaves the reason in why.
 */
#include "HeardTrack.h"

#include <cstdio>

#include "MediaTypeText.h"
#include "Text.h"
#include "tools/avi/AviWriter.h"

namespace qxplay {

namespace {

// A row without a readable wave format never matches.
bool HasFormat(const TrackRow& row, uint32_t rate, uint16_t channels, uint16_t bits) {
    const WAVEFORMATEX* w = row.type.Wave();
    return w && w->wFormatTag == WAVE_FORMAT_PCM && w->nSamplesPerSec == rate && w->nChannels == channels &&
           w->wBitsPerSample == bits;
}

// The audio track of that format, or -1.
int TrackWithFormat(const TrackTable& table, uint32_t rate, uint16_t channels, uint16_t bits) {
    for (const TrackRow& row : table.rows)
        if (row.IsAudioTrack() && HasFormat(row, rate, channels, bits)) return static_cast<int>(row.index);
    return -1;
}

// mkavi's three default tracks, each present once: their tones then name them.
bool IsDemoFile(const TrackTable& table) {
    int tracks = 0;
    for (const TrackRow& row : table.rows) tracks += row.IsAudioTrack() ? 1 : 0;
    // The count is exact: a fourth audio track makes the tones unusable as names, even if the
    // three demo formats are there.
    if (tracks != 3) return false;
    for (double tone : {440.0, 660.0, 880.0}) {
        const DemoTone* d = FindDemoTone(tone);
        if (!d || TrackWithFormat(table, d->rate, d->channels, d->bits) < 0) return false;
    }
    return true;
}

}  // namespace

HeardTrack IdentifyHeardTrack(const DeliveredAudio::Piece& piece, const TrackTable& table) {
    HeardTrack heard;
    const WAVEFORMATEX* wave = piece.format.Wave();
    // The zero checks also protect the division by nAvgBytesPerSec below.
    if (!wave || wave->wFormatTag != WAVE_FORMAT_PCM || (wave->wBitsPerSample != 8 && wave->wBitsPerSample != 16) ||
        wave->nChannels == 0 || wave->nSamplesPerSec == 0 || wave->nAvgBytesPerSec == 0) {
        heard.why = "only 8- and 16-bit PCM can be measured";
        return heard;
    }
    heard.format = WaveFormatText(*wave);
    // At 44100 Hz, 2 channels and 16 bits a second is 176400 bytes, so 17640 bytes give 0.1 s and
    // just pass the limit. Format and length are filled in even when the piece is too short.
    heard.seconds = static_cast<double>(piece.bytes.size()) / wave->nAvgBytesPerSec;
    if (heard.seconds < 0.1) {
        heard.why = "too little audio arrived to measure";
        return heard;
    }
    heard.toneHz = avi::MeasureToneHz(piece.bytes.data(), piece.bytes.size(), wave->nSamplesPerSec, wave->nChannels,
                                      wave->wBitsPerSample);
    heard.measured = true;

    int same = 0;
    for (const TrackRow& row : table.rows) {
        const WAVEFORMATEX* w = row.type.Wave();
        if (!row.IsAudioTrack() || !w || !SameWaveFormat(*w, *wave)) continue;
        // The first match stores its index, and a second or later one stores -2, so a unique index
        // survives only if exactly one row matches.
        heard.byFormat = same++ == 0 ? static_cast<int>(row.index) : -2;
    }
    if (IsDemoFile(table)) {
        // A tone that matches no demo track leaves demo null, and Index then falls back to the
        // format.
        heard.demo = FindDemoTone(heard.toneHz);
        if (heard.demo) heard.byTone = TrackWithFormat(table, heard.demo->rate, heard.demo->channels, heard.demo->bits);
    }
    return heard;
}

std::string HeardText(const HeardTrack& heard, const TrackTable& table) {
    if (!heard.measured) return "not measured (" + heard.why + ")";
    char text[160];
    std::snprintf(text, sizeof text, "%.1f Hz, %s", heard.toneHz, heard.format.c_str());
    std::string out = text;
    int index = heard.Index();
    // Both -1 and -2 fail this test; byFormat then tells no match from several.
    if (index >= 0 && static_cast<size_t>(index) < table.rows.size()) {
        out += ": index " + std::to_string(index) + " \"" + Utf8(table.rows[static_cast<size_t>(index)].name) + "\"";
    } else if (heard.byFormat == -2) {
        out += ": several tracks have that format, and the tone does not tell them apart";
    } else {
        out += ": no track of the switcher has that format";
    }
    if (heard.demo) {
        std::snprintf(text, sizeof text, " (by its tone the file's audio stream %d)", heard.demo->number);
        out += text;
        // byFormat may also be -2 here, so an ambiguous format counts as disagreement too.
        if (heard.byTone != heard.byFormat) out += " TONE AND FORMAT DISAGREE";
    }
    return out;
}

}  // namespace qxplay
