/*
 * Reads an audio track's format in two stages. ReadSoundFormat resets the SoundFormat, fills it
 * from the first sample entry and says where the entry's child boxes lie; ReadEsdsFormat then
 * overwrites rate and channels where an AAC configuration states them. The reset means they must
 * run in that order. Both check each length against what holds it before reading further.
 */
#include "QuickTimeSoundDescription.h"

#include <cstring>

#include "catalogue/parse/QuickTimeBoxes.h"

using quicktime::Be16;
using quicktime::Be32;
using quicktime::Be64;
using quicktime::Is;

namespace {

const uint32_t kTableHeader = 8;   // version and flags, entry count
const uint32_t kEntryHeader = 16;  // size, type, 6 reserved bytes, data reference index
// Version 0 fields after the entry header: version, revision, vendor,
// channels, sample size, compression id, packet size, 16.16 rate.
const uint32_t kVersion0Bytes = 20;
// Version 2 fields after those: struct size, float64 rate, channels, a
// constant, bits per channel, format flags, bytes per packet, frames per packet.
const uint32_t kVersion2Bytes = 36;
const uint32_t kVersion1Bytes = 16;  // samples per packet, bytes per packet, frame and sample
const uint32_t kLpcmFloatFlag = 1;

const uint16_t kPcm = 1;
const uint16_t kFloat = 3;
const uint16_t kALaw = 6;
const uint16_t kMuLaw = 7;

// The WAVE tag and fixed sample size of the uncompressed types; false for others.
bool Uncompressed(const uint8_t* type, uint16_t* tag, uint16_t* bits)
{
    struct Kind {
        const char* type;
        uint16_t tag;
        uint16_t bits;  // 0: the entry's sample size
    };
    // With 0 bits the entry decides, so a 16-bit "sowt" gives 16; "in24" gives 24 whatever the
    // entry says.
    static const Kind kinds[] = {
        {"sowt", kPcm, 0}, {"twos", kPcm, 0}, {"NONE", kPcm, 0},  {"raw ", kPcm, 8},   {"in24", kPcm, 24},
        {"in32", kPcm, 32}, {"ipcm", kPcm, 0}, {"lpcm", kPcm, 0}, {"fl32", kFloat, 32}, {"fl64", kFloat, 64},
        {"fpcm", kFloat, 0}, {"alaw", kALaw, 8}, {"ulaw", kMuLaw, 8},
    };
    for (const Kind& kind : kinds) {
        if (Is(type, kind.type)) {
            *tag = kind.tag;
            *bits = kind.bits;
            return true;
        }
    }
    return false;
}

// Rounds to the nearest whole rate, 44099.6 giving 44100, and returns 0 for one out of range. The
// upper bound matters because converting a double that does not fit the integer type is undefined.
uint32_t RateOf(double rate)
{
    // Also false for NaN.
    if (!(rate >= 1.0 && rate < 4294967295.0))
        return 0;
    return static_cast<uint32_t>(rate + 0.5);
}

}  // namespace

bool ReadSoundFormat(const uint8_t* stsd, size_t bytes, uint64_t boxBytes, SoundFormat* format)
{
    *format = SoundFormat();
    // These 44 bytes cover every version 0 read below. Refusing bytes > boxBytes also means
    // boxBytes is at least 44, so the subtraction in the entry's size check cannot wrap.
    if (bytes < kTableHeader + kEntryHeader + kVersion0Bytes || bytes > boxBytes || Be32(stsd + 4) == 0)
        return false;
    const uint8_t* entry = stsd + kTableHeader;
    uint64_t entryBytes = Be32(entry);
    if (entryBytes < kEntryHeader + kVersion0Bytes || entryBytes > boxBytes - kTableHeader)
        return false;
    // The part of the entry that is in memory, cut at the entry's own end so that version 2 fields
    // are not taken from whatever follows it.
    size_t have = bytes - kTableHeader;
    if (have > entryBytes)
        have = static_cast<size_t>(entryBytes);
    std::memcpy(format->type, entry + 4, 4);
    const uint8_t* sound = entry + kEntryHeader;
    uint16_t version = Be16(sound);
    uint16_t channels = Be16(sound + 8);
    uint16_t sampleSize = Be16(sound + 10);
    // Keeps the whole part of the 16.16 rate: 0xAC440000 gives 44100.
    uint32_t rate = Be32(sound + 16) >> 16;
    uint32_t formatFlags = 0;
    if (version == 2 && have >= kEntryHeader + kVersion0Bytes + kVersion2Bytes) {
        const uint8_t* more = sound + kVersion0Bytes;
        uint64_t bits = Be64(more + 4);
        double rateValue;
        std::memcpy(&rateValue, &bits, sizeof rateValue);
        rate = RateOf(rateValue);
        uint32_t channels32 = Be32(more + 12);
        // A count too large for 16 bits becomes 0, since its low bits would mislead: 65537 would
        // read as 1 channel.
        channels = channels32 <= 0xFFFF ? static_cast<uint16_t>(channels32) : 0;
        uint32_t bits32 = Be32(more + 20);
        sampleSize = bits32 <= 0xFFFF ? static_cast<uint16_t>(bits32) : 0;
        formatFlags = Be32(more + 24);
    } else if (version == 2) {
        // A version 2 entry holds only placeholders in its version 0 fields, so without the later
        // fields the values are left unknown.
        rate = 0;
        channels = 0;
        sampleSize = 0;
    }
    format->sampleRate = rate;
    format->channels = channels;
    // The boxes start at 44, 60 or 80 for versions 0, 1 and 2. A version 1 or 2 entry shorter than
    // its fields puts boxesAt past boxesEnd, which means it has no boxes.
    uint32_t fields = kEntryHeader + kVersion0Bytes + (version == 1 ? kVersion1Bytes : version == 2 ? kVersion2Bytes : 0);
    format->boxesAt = kTableHeader + fields;
    format->boxesEnd = kTableHeader + entryBytes;

    uint16_t tag = 0;
    uint16_t fixedBits = 0;
    if (Uncompressed(format->type, &tag, &fixedBits)) {
        // formatFlags is nonzero only after a full version 2 read, so "lpcm" in other versions
        // stays PCM.
        if (Is(format->type, "lpcm") && (formatFlags & kLpcmFloatFlag))
            tag = kFloat;
        format->formatTag = tag;
        format->bitsPerSample = fixedBits ? fixedBits : sampleSize;
    } else if (format->type[0] == 'm' && format->type[1] == 's') {
        // The last two bytes of the type are the tag itself: 'm', 's', 0x00, 0x11 gives 0x11.
        format->formatTag = Be16(format->type + 2);
    }
    return true;
}

namespace {

// An MPEG-4 descriptor: its tag, then its size in 7-bit groups.
bool NextDescriptor(const uint8_t** p, const uint8_t* end, uint8_t* tag, size_t* size)
{
    if (*p >= end)
        return false;
    *tag = *(*p)++;
    size_t value = 0;
    // A set high bit says another size byte follows, up to four in all: 0x81 0x00 gives 128.
    for (int i = 0; i < 4; ++i) {
        if (*p >= end)
            return false;
        uint8_t b = *(*p)++;
        value = value << 7 | (b & 0x7Fu);
        if (!(b & 0x80u))
            break;
    }
    *size = value;
    // Success promises that the whole payload lies before end, so callers may add size to the
    // pointer.
    return value <= static_cast<size_t>(end - *p);
}

// Takes bits from the highest of each byte down and keeps its place between calls, so fields must
// be read in stream order.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t bytes) : m_data(data), m_bits(bytes * 8) {}
    // False once a read passes the end.
    bool Read(int count, uint32_t* value)
    {
        *value = 0;
        for (int i = 0; i < count; ++i, ++m_at) {
            if (m_at >= m_bits)
                return false;
            *value = *value << 1 | ((m_data[m_at / 8] >> (7 - m_at % 8)) & 1u);
        }
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_bits;
    size_t m_at = 0;
};

const uint8_t kEsDescriptor = 3;
const uint8_t kDecoderConfig = 4;
const uint8_t kDecoderSpecificInfo = 5;
// Indexed by the stream's 4-bit rate index, 4 being 44100. Indices 13 and 14 have no entry, and 15
// announces an explicit 24-bit rate.
const uint32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

bool IsAac(uint8_t objectType) { return objectType == 0x40 || (objectType >= 0x66 && objectType <= 0x68); }

}  // namespace

void ReadEsdsFormat(const uint8_t* esds, size_t bytes, SoundFormat* format)
{
    const uint8_t* p = esds + 4;  // after version and flags
    const uint8_t* end = esds + bytes;
    uint8_t tag;
    size_t size;
    if (bytes < 4 || !NextDescriptor(&p, end, &tag, &size) || tag != kEsDescriptor || size < 3)
        return;
    // Narrowing end to each descriptor in turn keeps a nested one from reaching past its parent.
    end = p + size;
    uint8_t flags = p[2];
    p += 3;  // ES_ID, flags
    if (flags & 0x80u)
        p += 2;  // depends on ES_ID
    // The first byte is the URL's length, hence the extra 1 and the test that it is there to read.
    if ((flags & 0x40u) && p < end)
        p += 1 + *p;  // URL
    if (flags & 0x20u)
        p += 2;  // OCR ES_ID
    if (p > end || !NextDescriptor(&p, end, &tag, &size) || tag != kDecoderConfig || size < 13 || !IsAac(p[0]))
        return;
    end = p + size;
    // Steps over the fixed fields to the nested descriptor; the size test above ensures they are
    // there.
    p += 13;
    if (!NextDescriptor(&p, end, &tag, &size) || tag != kDecoderSpecificInfo)
        return;
    // Bytes 0x12 0x10 split into object type 2, rate index 4 and channels 2: 44100, stereo. The
    // object type is read only to get past it, with six more bits when it is 31.
    BitReader bits(p, size);
    uint32_t objectType, rateIndex, rate, channels;
    if (!bits.Read(5, &objectType) || (objectType == 31 && !bits.Read(6, &objectType)) || !bits.Read(4, &rateIndex))
        return;
    if (rateIndex == 15) {
        if (!bits.Read(24, &rate))
            return;
    } else {
        rate = rateIndex < sizeof kRates / sizeof kRates[0] ? kRates[rateIndex] : 0;
    }
    if (!bits.Read(4, &channels))
        return;
    // Rate and channels are taken separately, so an unknown one keeps the sample entry's value.
    if (rate != 0)
        format->sampleRate = rate;
    // 1-6 speakers as numbered, 7 is 7.1; 0 leaves them to a table in the stream.
    if (channels >= 1 && channels <= 7)
        format->channels = static_cast<uint16_t>(channels == 7 ? 8 : channels);
}
