#pragma once
// The audio tracks and content tags of a QuickTime or MP4 file (.mov, .mp4,
// .m4a: ISO base media boxes), read from its 'moov' box wherever it lies,
// before or after the media data, also at the end of a file of many GiB.
// Portable: the file is seen only through ByteSource, whose length bounds
// every read. The top level is read one box header at a time; inside 'moov'
// only the boxes that say something of a track or a tag are read, each up to
// a small bound: the sample tables (all of 'stbl' but 'stsd'), the media
// data and cover art are passed over by their headers, so that what is read
// does not grow with the length of the film. Nothing is allocated for a box
// that is skipped; what is found is copied into one block held until the
// next Read.
//
// Per audio track ('trak' whose 'mdia/hdlr' handler type is 'soun'):
// - streamNumber: tkhd track_ID;
// - language: 'mdia/elng' when present, else mdhd's packed ISO 639-2/T code,
//   or the ISO 639-2/T code of an old Macintosh language code (< 0x400);
//   'und', 0x7FFF and codes that decode to no letters count as none;
// - name: 'udta/name', else the track's own 'udta/meta/ilst' '©nam'
//   (GStreamer's), else a 'udta' '©nam' text item, else the 'mdia/hdlr' name
//   unless it is a muxer's default ("SoundHandler", anything naming itself a
//   handler, "Core Media Audio"), which names no track;
// - sampleRate, channels, bitsPerSample: the first sample description of
//   'stsd' (sound description versions 0, 1 and 2), for AAC ('mp4a') the
//   rate and channels of its 'esds' configuration where it tells them;
//   bitsPerSample only for uncompressed formats; formatTag 1 (PCM) or 3
//   (float) for those, the tag itself for the 'ms'-prefixed codes of WAVE
//   formats, else 0;
// - hasDefaultFlag: the track lies in an alternate group (tkhd
//   alternate_group != 0), of which a player plays the enabled track: then
//   isDefault is tkhd's track_enabled flag. Tracks outside any group all play
//   at once, so their flags choose none.
//
// Only the boxes on the paths to these are entered (moov/trak/mdia/minf/stbl/
// stsd, moov/trak/udta/meta/ilst/item/data), so the depth of the walk is
// theirs however deeply a file nests its boxes.
//
// Content tags of the movie (not of a track), each INFO identifier at most
// once, from the first of these that the file holds:
//   INAM: ilst '©nam' or mdta title; udta '©nam'
//   IART: ilst '©ART' or mdta artist; udta '©ART'; mdta author, udta '©aut'
//   ICOP: ilst 'cprt' or mdta copyright; udta '©cpy'; ilst '©cpy'
//   ICMT: ilst '©cmt' or mdta comment; udta '©cmt'; ilst 'desc' or mdta
//         description; udta '©des'; udta '©inf'
//   IMIT: ilst 'ldes'
// ilst items count with their UTF-8 'data' only. mdta: QuickTime's metadata
// whose 'keys' box names the ilst items, by a name or the last part of one
// ("com.apple.quicktime.title"). udta items are QuickTime's text items, of
// which the first entry counts, when its language is an ISO code (UTF-8) or
// its text is ASCII.
#include <cstddef>
#include <cstdint>

#include "catalogue/parse/AudioStreamFacts.h"
#include "catalogue/parse/ByteSource.h"

class QuickTimeHeaderRead {
public:
    // Top-level boxes whose headers are read before the reader gives up
    // looking for 'moov'.
    static constexpr int kMaxTopLevelBoxes = 256;
    // Box headers read inside 'moov' in all; beyond them the file counts as
    // not readable.
    static constexpr int kMaxMovieBoxes = 4096;
    // Audio tracks beyond this many are neither counted nor reported.
    static constexpr int kMaxAudioTracks = 64;
    // Longer names and tag texts are cut, at a character boundary.
    static constexpr uint32_t kMaxNameBytes = 255;
    static constexpr uint32_t kMaxTagBytes = 4096;
    // The bytes LooksLikeQuickTime needs.
    static constexpr size_t kSignatureBytes = 8;

    QuickTimeHeaderRead() = default;
    ~QuickTimeHeaderRead();
    QuickTimeHeaderRead(const QuickTimeHeaderRead&) = delete;
    QuickTimeHeaderRead& operator=(const QuickTimeHeaderRead&) = delete;

    // Whether a file's first bytes begin with a box that a QuickTime or MP4
    // file starts with ('ftyp', 'moov', 'mdat', 'free', 'skip', 'wide', 'pnot').
    static bool LooksLikeQuickTime(const uint8_t* first, size_t length);

    // Finds and reads 'moov'. False when the file does not look like
    // QuickTime, has no 'moov' within the top-level boxes walked, its 'moov'
    // runs past the end of the file, holds a box whose size passes the end of
    // the box around it, or a read fails: then nothing is reported and the
    // caller falls back to another reading.
    bool Read(const ByteSource& source);

    // After a successful Read: the audio tracks found, in file order.
    int32_t AudioStreamCount() const;
    void ReportAudioStreams(AudioStreamFound onStream, void* context) const;
    void ReportContentTags(ContentTagFound onTag, void* context) const;

private:
    struct Store;
    class MovieWalk;

    void Reset();

    Store* m_store = nullptr;
};
