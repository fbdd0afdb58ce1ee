/*
 * Names the element IDs that the header scan, the track reader and the tag reader compare against,
 * along with two element values. The IDs are written with their length marker, the form in which
 * ParseEbmlHeader returns them, so they compare directly without masking.
 */
#pragma once
// The EBML IDs of the Matroska elements its readers look at.
#include <cstdint>

namespace matroska {

const uint32_t kEbml = 0x1A45DFA3;
const uint32_t kDocType = 0x4282;

const uint32_t kSegment = 0x18538067;
const uint32_t kSeekHead = 0x114D9B74;
const uint32_t kSeek = 0x4DBB;
const uint32_t kSeekId = 0x53AB;
const uint32_t kSeekPosition = 0x53AC;
const uint32_t kCluster = 0x1F43B675;

const uint32_t kInfo = 0x1549A966;
const uint32_t kTitle = 0x7BA9;

const uint32_t kTracks = 0x1654AE6B;
// IDs differ in length: 0xAE has its top bit set and is one byte in the file, while the Tracks ID
// starts with 0x16 and takes four.
const uint32_t kTrackEntry = 0xAE;
const uint32_t kTrackNumber = 0xD7;
const uint32_t kTrackType = 0x83;
const uint32_t kFlagDefault = 0x88;
const uint32_t kFlagForced = 0x55AA;
const uint32_t kName = 0x536E;
const uint32_t kLanguage = 0x22B59C;
const uint32_t kLanguageBcp47 = 0x22B59D;
const uint32_t kAudio = 0xE1;
const uint32_t kSamplingFrequency = 0xB5;
const uint32_t kChannels = 0x9F;
const uint32_t kBitDepth = 0x6264;
// A value of the TrackType element, not an ID, hence 64 bits like the integers EbmlUnsigned
// yields.
const uint64_t kTrackTypeAudio = 2;

const uint32_t kTags = 0x1254C367;
const uint32_t kTag = 0x7373;
const uint32_t kTargets = 0x63C0;
const uint32_t kTargetTypeValue = 0x68CA;
const uint32_t kTagTrackUid = 0x63C5;
const uint32_t kTagEditionUid = 0x63C9;
const uint32_t kTagChapterUid = 0x63C4;
const uint32_t kTagAttachmentUid = 0x63C6;
const uint32_t kSimpleTag = 0x67C8;
const uint32_t kTagName = 0x45A3;
const uint32_t kTagString = 0x4487;
// The target type of a whole film, album or episode: the file's own tags.
const uint64_t kTargetTypeWhole = 50;

const uint32_t kVoid = 0xEC;
const uint32_t kCrc32 = 0xBF;

}  // namespace matroska
