#pragma once
// The headers of a Matroska or WebM file read by its EBML structure, wherever
// they lie: the Segment's Tracks (every audio TrackEntry), its Tags (the
// file's own content tags) and its Info (the title), found by the Segment's
// top-level elements read one header at a time and by its SeekHeads, so also
// at the end of a large file.
// Portable: the file is seen only through ByteSource, whose length bounds
// every read. Tracks, Tags, Info and each SeekHead are read in one piece into
// a buffer of their own, within the limits below; nothing is read or
// allocated for an element that is skipped.
#include <cstddef>
#include <cstdint>

#include "catalogue/parse/AudioStreamFacts.h"
#include "catalogue/parse/ByteSource.h"

class MatroskaHeaderRead {
public:
    // Largest elements read into memory. A Tracks beyond its limit makes the
    // file unreadable; larger Tags, Info or SeekHead are passed over.
    static const uint32_t kMaxTracksBytes = 4u << 20;
    static const uint32_t kMaxTagsBytes = 1u << 20;
    static const uint32_t kMaxInfoBytes = 64u << 10;
    static const uint32_t kMaxSeekHeadBytes = 256u << 10;
    static const uint32_t kMaxEbmlHeaderBytes = 1024;
    // SeekHeads followed, counting the ones met in the scan; a SeekHead seen
    // before is not read again.
    static const int kMaxSeekHeads = 4;
    // Top-level elements passed over, before the Segment and inside it,
    // before the scan gives up looking further.
    static const int kMaxTopLevelElements = 256;

    MatroskaHeaderRead() = default;
    ~MatroskaHeaderRead();
    MatroskaHeaderRead(const MatroskaHeaderRead&) = delete;
    MatroskaHeaderRead& operator=(const MatroskaHeaderRead&) = delete;

    // Whether the file's first bytes hold an EBML header whose DocType is
    // "matroska" or "webm". Cheap: no read, nothing allocated.
    static bool LooksLikeMatroska(const uint8_t* bytes, size_t length);

    // Finds and checks the Tracks. The scan of the Segment's top-level
    // elements ends at an element of unknown size (a streamed Cluster), past
    // its count, and at a Cluster once the Tracks are found and the Tags are
    // too or a SeekHead was read (which tells where the rest lies). False when the file is not Matroska or
    // WebM, has no Tracks where the scan and the SeekHeads reach, its Tracks
    // is cut, too large, or holds an element whose size passes the end of its
    // parent, or a read fails: then nothing is reported. Tags and Info that
    // cannot be read are left out and the rest is still reported.
    bool Read(const ByteSource& source);

    // After a successful Read: every audio track (TrackType 2) in file order.
    // Language is LanguageBCP47 where present, else Language, else "eng";
    // FlagDefault is 1 and FlagForced 0 when absent; SamplingFrequency 8000
    // and Channels 1 when absent. Returns the number of audio tracks.
    int32_t ReportAudioStreams(AudioStreamFound onStream, void* context) const;

    // After a successful Read: the content tags that apply to the whole file
    // (Tags/Tag whose Targets is absent or TargetTypeValue 50 with no UID),
    // each INFO id at most once, mapped from SimpleTag names:
    //   INAM  TITLE, else the Info's Title
    //   IART  ARTIST
    //   ICOP  COPYRIGHT
    //   ICMT  COMMENT, else COMMENTS (GStreamer), else DESCRIPTION
    //   IRTD  LAW_RATING
    //   IMIU  URL
    //   IMIT  SYNOPSIS, else SUMMARY
    // The first SimpleTag of a name wins; its TagString, UTF-8 up to any null.
    void ReportContentTags(ContentTagFound onTag, void* context) const;

private:
    void Reset();

    uint8_t* m_tracks = nullptr;  // the Tracks element's data
    uint32_t m_tracksBytes = 0;
    uint8_t* m_tags = nullptr;  // the first Tags element's data, checked whole
    uint32_t m_tagsBytes = 0;
    uint8_t* m_info = nullptr;  // the Info element's data, checked whole
    uint32_t m_infoBytes = 0;
};
