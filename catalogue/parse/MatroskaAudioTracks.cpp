// The audio tracks of the Tracks element that MatroskaHeaderRead holds.
#include "MatroskaHeaderRead.h"

#include "catalogue/parse/EbmlElement.h"
#include "catalogue/parse/MatroskaIds.h"

namespace {

using namespace matroska;

// Matroska's defaults for what a TrackEntry leaves out.
const char kDefaultLanguage[] = "eng";
// These stand in twice: for an element that is missing and for one present with no data.
const double kDefaultSamplingFrequency = 8000.0;
const uint64_t kDefaultChannels = 1;

// A value past 16 bits becomes 0 rather than its low bits: 65537 would otherwise read as 1.
uint16_t Narrow16(uint64_t value) { return value <= 0xFFFFu ? static_cast<uint16_t>(value) : 0; }

uint32_t WholeHertz(double hertz)
{
    // Not a number, negative or past 32 bits: unknown.
    if (!(hertz >= 0.5 && hertz < 4294967295.5))
        return 0;
    // Rounds to the nearest: 44100.4 gives 44100 and 0.5 gives 1. The upper bound above keeps the
    // sum below 2^32, so the cast stays in range.
    return static_cast<uint32_t>(hertz + 0.5);
}

// Overwrites the defaults the caller has put in the facts, so a field missing here keeps its
// default. The first readable value of each kind wins; one of a bad length leaves its flag unset,
// and a later one may still serve.
void ReadAudio(const EbmlElement& audio, AudioStreamFacts* facts)
{
    bool hasRate = false, hasChannels = false, hasDepth = false;
    EbmlChildren fields(audio);
    EbmlElement field;
    while (fields.Next(&field)) {
        double hertz;
        uint64_t value;
        if (field.id == kSamplingFrequency && !hasRate && EbmlFloat(field, kDefaultSamplingFrequency, &hertz)) {
            facts->sampleRate = WholeHertz(hertz);
            hasRate = true;
        } else if (field.id == kChannels && !hasChannels && EbmlUnsigned(field, kDefaultChannels, &value)) {
            facts->channels = Narrow16(value);
            hasChannels = true;
        } else if (field.id == kBitDepth && !hasDepth && EbmlUnsigned(field, 0, &value)) {
            facts->bitsPerSample = Narrow16(value);
            hasDepth = true;
        }
    }
}

// Whether the entry is an audio track; its facts then, but the ordinal.
bool ReadTrackEntry(const EbmlElement& entry, AudioStreamFacts* facts)
{
    // Starting values are what an absent element means; type 0 is no audio track.
    uint64_t type = 0, flagDefault = 1, flagForced = 0;
    bool hasType = false, hasNumber = false, hasDefault = false, hasForced = false, hasAudio = false;
    bool hasName = false, hasLanguage = false, hasBcp47 = false;
    const char* language = kDefaultLanguage;
    size_t languageLength = sizeof kDefaultLanguage - 1;
    // Set before the walk because an entry may have no Audio element at all, in which case
    // ReadAudio never runs.
    facts->sampleRate = WholeHertz(kDefaultSamplingFrequency);
    facts->channels = static_cast<uint16_t>(kDefaultChannels);

    EbmlChildren fields(entry);
    EbmlElement field;
    while (fields.Next(&field)) {
        switch (field.id) {
        case kTrackType:
            // The flag is tested first, so once a value has been read a repeated element is not
            // parsed and cannot replace it.
            hasType = hasType || EbmlUnsigned(field, 0, &type);
            break;
        case kTrackNumber:
            hasNumber = hasNumber || EbmlUnsigned(field, 0, &facts->streamNumber);
            break;
        case kFlagDefault:
            hasDefault = hasDefault || EbmlUnsigned(field, 1, &flagDefault);
            break;
        case kFlagForced:
            hasForced = hasForced || EbmlUnsigned(field, 0, &flagForced);
            break;
        case kName:
            if (!hasName) {
                // Points into the Tracks buffer, not at a copy: it holds until the next Read or
                // the destructor frees that buffer.
                facts->name = field.data;
                facts->nameLength = EbmlTextLength(field);
                hasName = true;
            }
            break;
        case kLanguage:
        case kLanguageBcp47: {
            // LanguageBCP47 where present replaces Language; an empty one
            // counts as absent, an empty Language as the default.
            size_t length = EbmlTextLength(field);
            bool bcp47 = field.id == kLanguageBcp47;
            // Makes the order of the two elements irrelevant: "fre" with "fr-CA" gives "fr-CA"
            // whichever comes first, as a BCP 47 tag overwrites a Language and then blocks any
            // later one.
            if (bcp47 ? (!hasBcp47 && length > 0) : (!hasBcp47 && !hasLanguage && length > 0)) {
                language = reinterpret_cast<const char*>(field.data);
                languageLength = length;
            }
            hasBcp47 = hasBcp47 || (bcp47 && length > 0);
            // Set even for an empty Language, so the default stays and a second Language is
            // ignored.
            hasLanguage = hasLanguage || !bcp47;
            break;
        }
        case kAudio:
            if (!hasAudio)
                ReadAudio(field, facts);
            hasAudio = true;
            break;
        default:
            break;
        }
    }
    // Either the static default or bytes in the Tracks buffer, which need not end in a null; the
    // length must go with it.
    facts->language = language;
    facts->languageLength = languageLength;
    facts->hasDefaultFlag = true;
    facts->isDefault = flagDefault != 0;
    facts->isForced = flagForced != 0;
    // Decided only after the whole entry is read, since the type may follow the other fields. For
    // other tracks the facts are filled in but the caller drops them.
    return hasType && type == kTrackTypeAudio;
}

}  // namespace

int32_t MatroskaHeaderRead::ReportAudioStreams(AudioStreamFound onStream, void* context) const
{
    if (!m_tracks)
        return 0;
    int32_t ordinal = 0;
    EbmlChildren entries(m_tracks, m_tracksBytes);
    EbmlElement entry;
    while (entries.Next(&entry)) {
        // Fresh for each entry, so nothing a skipped video track left behind reaches the next
        // audio track.
        AudioStreamFacts facts;
        if (entry.id != kTrackEntry || !ReadTrackEntry(entry, &facts))
            continue;
        // Counts audio tracks only, from 1: in a file of video, audio, audio the ordinals are 1
        // and 2.
        facts.ordinal = ++ordinal;
        // Without a callback the tracks are still counted.
        if (onStream)
            onStream(context, facts);
    }
    return ordinal;
}
