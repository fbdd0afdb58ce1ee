/*
 * Composes small Matroska files in memory from three shared parts: a title, a track list and file
 * tags. Plain lays them out in order, while other builders put clusters or SeekHeads in the way
 * and use Pointing to fill in the offsets. Cut shortens a finished file.
 */
#pragma once
// Seeds of the matroska_header_read target, built element by element: small
// files that reach each way the reader finds its elements.
#include <string>
#include <utility>
#include <vector>

#include "tests/kit/EbmlBuilder.h"

namespace matroska_seeds {

using namespace ebml;
using namespace matroska;

inline Bytes ThreeTracks()
{
    // The video entry comes first, so a track's place in the list differs from its place among the
    // audio tracks. The literal is split after \xa7 because the "a" that follows would be read as
    // another hex digit.
    return Master(kTracks,
                  {Master(kTrackEntry, {Unsigned(kTrackNumber, 1), Unsigned(kTrackType, 1), Text(kName, "Picture")}),
                   AudioTrack(2, {Text(kName, "English"), Text(kLanguage, "eng"), Unsigned(kFlagDefault, 0),
                                  AudioFormat(44100, 2, 16)}),
                   AudioTrack(3, {Text(kName, "Fran\xc3\xa7" "ais"), Text(kLanguage, "fre"),
                                  Text(kLanguageBcp47, "fr-CA"), Unsigned(kFlagForced, 1),
                                  Master(kAudio, {Float4(kSamplingFrequency, 48000), Unsigned(kChannels, 1)})}),
                   AudioTrack(4, {Element(kCrc32, {1, 2, 3, 4}), Element(kVoid, {0, 0})})});
}

inline Bytes FileTags()
{
    // The tags differ in their targets: a level, one track's UID, and none. The second TITLE
    // therefore belongs to a track, not to the file.
    return Master(kTags, {Master(kTag, {Master(kTargets, {Unsigned(kTargetTypeValue, 50)}), SimpleTag("TITLE", "Seed"),
                                        SimpleTag("ARTIST", "A"), SimpleTag("COMMENTS", "C")}),
                          Master(kTag, {Master(kTargets, {Unsigned(kTagTrackUid, 5)}), SimpleTag("TITLE", "Track")}),
                          Master(kTag, {SimpleTag("DESCRIPTION", "D"), SimpleTag("LAW_RATING", "R"),
                                        SimpleTag("URL", "u"), SimpleTag("SYNOPSIS", "S")})});
}

inline Bytes InfoTitle() { return Master(kInfo, {Unsigned(0x2AD7B1, 1000000), Text(kTitle, "Info")}); }

// The children with SeekHeads at the given indexes, each pointing at the
// children listed for it (offsets from the Segment's data).
inline std::vector<Bytes> Pointing(std::vector<Bytes> children,
                                   const std::vector<std::pair<size_t, std::vector<std::pair<uint32_t, size_t>>>>& heads)
{
    // Replacing a placeholder with a SeekHead moves the children behind it, so the first pass
    // writes outdated offsets and the second corrects them. This holds only if the SeekHeads keep
    // their size between passes.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<uint64_t> at = Offsets(children);
        for (const auto& head : heads) {
            Bytes seeks;
            for (const auto& entry : head.second) {
                Bytes seek = Seek(entry.first, at[entry.second]);
                seeks.insert(seeks.end(), seek.begin(), seek.end());
            }
            children[head.first] = Element(kSeekHead, seeks);
        }
    }
    return children;
}

inline Bytes Plain() { return Cat({Header(), Segment({InfoTitle(), ThreeTracks(), FileTags()})}); }

inline Bytes WebmBehindACluster()
{
    Bytes cluster = Element(kCluster, Bytes(40, 0xA3));
    return Cat({Header("webm"), Segment(Pointing({Element(kVoid, {0}), InfoTitle(), cluster, ThreeTracks(), FileTags()},
                                                 {{0, {{kInfo, 1}, {kTracks, 3}, {kTags, 4}}}}))});
}

inline Bytes UnknownSizes()
{
    // The cluster states no length to skip it by; the SeekHead put at child 0 points past it to
    // the tracks (2) and tags (3).
    return Cat({Header(), Segment(Pointing({Element(kVoid, {0}), UnknownSize(kCluster, Bytes(30, 0)), ThreeTracks(),
                                            FileTags()},
                                           {{0, {{kTracks, 2}, {kTags, 3}}}}),
                                  true)});
}

inline Bytes SeekHeadLoop()
{
    Bytes unknownCluster = UnknownSize(kCluster, Bytes(10, 0));
    // Each SeekHead lists itself and the other, so following them without remembering visited ones
    // never ends. Only the second leads to the tracks.
    return Cat({Header(), Segment(Pointing({Element(kVoid, {0}), unknownCluster, Element(kVoid, {0}), ThreeTracks()},
                                           {{0, {{kSeekHead, 0}, {kSeekHead, 2}}},
                                            {2, {{kSeekHead, 0}, {kSeekHead, 2}, {kTracks, 3}}}}))});
}

inline Bytes EightByteSizes()
{
    // The width is shared state: it must be set while Plain builds and reset afterwards, or later
    // seeds would change too.
    SizeWidth() = 8;
    Bytes file = Plain();
    SizeWidth() = 0;
    return file;
}

// size must not exceed the file's length, as the range is not clamped.
inline Bytes Cut(const Bytes& file, size_t size) { return Bytes(file.begin(), file.begin() + static_cast<long>(size)); }

}  // namespace matroska_seeds
