#include "QuickTimeHeaderRead.h"

#include <cstring>
#include <new>

#include "catalogue/parse/QuickTimeBoxes.h"
#include "catalogue/parse/QuickTimeLanguage.h"
#include "catalogue/parse/QuickTimeSoundDescription.h"

using quicktime::Be16;
using quicktime::Be32;
using quicktime::Box;
using quicktime::Found;
using quicktime::Is;
using quicktime::ReadBoxHeader;
using quicktime::ReadBytes;

namespace {

const uint32_t kFullBoxBytes = 4;        // version and flags
const uint32_t kTrackHeaderBytes = 48;   // tkhd version 1 up to alternate_group
const uint32_t kMediaHeaderBytes = 36;   // mdhd version 1 up to the language
const uint32_t kHandlerFixedBytes = 24;  // version, component type, handler type, 12 reserved
const uint32_t kMaxLanguageBytes = 35;   // a BCP 47 tag in 'elng'
const uint32_t kTrackEnabled = 1;
const uint32_t kDataPrefixBytes = 8;  // an ilst 'data' box's type and locale
const uint32_t kUtf8Data = 1;
const uint32_t kTextPrefixBytes = 4;  // a QuickTime text item's 16-bit size and language
const uint32_t kMaxEsdsBytes = 128;   // descriptors up to the decoder's configuration
const uint32_t kMaxKeys = 64;          // 'keys' entries looked at
const uint32_t kMaxKeysBytes = 4096;

// Where a track's name comes from, the better first.
enum NameSource { kFromNameBox, kFromItemList, kFromTextItem, kFromHandler, kNoName };

// The content tags read, and where each comes from: the lower rank wins.
enum TagSource {
    kItem,      // an ilst item of this type
    kTextItem,  // a QuickTime udta text item of this type
    kKeyName,   // an ilst item whose 'keys' entry ('mdta' metadata) ends in this name
};
struct TagKey {
    const char* key;
    TagSource source;
    int tag;  // index into kTagIds
    int rank;
};
const char kTagIds[][5] = {"INAM", "IART", "ICOP", "ICMT", "IMIT"};
const int kTagCount = sizeof kTagIds / sizeof kTagIds[0];
const TagKey kTagKeys[] = {
    {"\xa9nam", kItem, 0, 0}, {"title", kKeyName, 0, 0}, {"\xa9nam", kTextItem, 0, 1},
    {"\xa9" "ART", kItem, 1, 0}, {"artist", kKeyName, 1, 0}, {"\xa9" "ART", kTextItem, 1, 1},
    {"author", kKeyName, 1, 2}, {"\xa9" "aut", kTextItem, 1, 2},
    {"cprt", kItem, 2, 0}, {"copyright", kKeyName, 2, 0}, {"\xa9" "cpy", kTextItem, 2, 1}, {"\xa9" "cpy", kItem, 2, 2},
    {"\xa9" "cmt", kItem, 3, 0}, {"comment", kKeyName, 3, 0}, {"\xa9" "cmt", kTextItem, 3, 1},
    {"desc", kItem, 3, 2}, {"description", kKeyName, 3, 2}, {"\xa9" "des", kTextItem, 3, 3},
    {"\xa9" "inf", kTextItem, 3, 4},
    {"ldes", kItem, 4, 0},
};

const TagKey* FindTagKey(const uint8_t* type, TagSource source)
{
    for (const TagKey& key : kTagKeys)
        if (key.source == source && Is(type, key.key))
            return &key;
    return nullptr;
}

// A 'keys' entry's name: "title" as ffmpeg writes it, or the last part of a
// reverse-domain name ("com.apple.quicktime.title").
const TagKey* FindKeyName(const uint8_t* name, uint32_t length)
{
    uint32_t last = length;
    while (last > 0 && name[last - 1] != '.')
        --last;
    for (const TagKey& key : kTagKeys) {
        size_t n = std::strlen(key.key);
        if (key.source == kKeyName && length - last == n && std::memcmp(name + last, key.key, n) == 0)
            return &key;
    }
    return nullptr;
}

// The length of 'text' cut to at most 'limit' bytes without splitting a
// UTF-8 character.
uint32_t CutToCharacter(const uint8_t* text, uint32_t length, uint32_t limit)
{
    if (length <= limit)
        return length;
    uint32_t cut = limit;
    while (cut > 0 && (text[cut] & 0xC0u) == 0x80u)
        --cut;
    return cut;
}

uint32_t UpTo(uint64_t bytes, uint32_t limit) { return bytes < limit ? static_cast<uint32_t>(bytes) : limit; }

bool ContainsIgnoringCase(const uint8_t* text, uint32_t length, const char* word)
{
    size_t n = std::strlen(word);
    for (uint32_t i = 0; i + n <= length; ++i) {
        size_t j = 0;
        while (j < n && (text[i + j] | 0x20) == word[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

bool StartsWith(const uint8_t* text, uint32_t length, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(text, prefix, n) == 0;
}

// Handler names that muxers write for every sound track alike ("SoundHandler",
// "Sound Media Handler", "Core Media Audio", ...): they name no track.
bool IsDefaultHandlerName(const uint8_t* text, uint32_t length)
{
    return length == 0 || ContainsIgnoringCase(text, length, "handler") || StartsWith(text, length, "Core Media") ||
           StartsWith(text, length, "ISO Media file");
}

// The characters a BCP 47 tag is made of.
bool IsLanguageTag(const uint8_t* text, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        if (!letter && !(c >= '0' && c <= '9') && c != '-')
            return false;
    }
    return true;
}

bool IsAscii(const uint8_t* text, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        if (text[i] >= 0x80)
            return false;
    return true;
}

}  // namespace

struct QuickTimeHeaderRead::Store {
    struct Track {
        uint32_t trackId = 0;
        uint16_t alternateGroup = 0;
        bool enabled = false;
        bool isSound = false;
        uint8_t name[kMaxNameBytes];
        uint32_t nameLength = 0;
        NameSource nameSource = kNoName;
        char language[kMaxLanguageBytes];
        uint32_t languageLength = 0;
        bool extendedLanguage = false;
        SoundFormat format;

        void SetName(const uint8_t* text, uint32_t length, NameSource source)
        {
            if (source >= nameSource || length == 0)
                return;
            nameLength = CutToCharacter(text, length, kMaxNameBytes);
            std::memcpy(name, text, nameLength);
            nameSource = source;
        }
    };
    struct Tag {
        uint8_t text[kMaxTagBytes];
        uint32_t length = 0;
        int rank = -1;  // -1: none
    };

    Track tracks[kMaxAudioTracks];
    int32_t trackCount = 0;
    Track current;  // the track being read
    Tag tags[kTagCount];
};

// The walk of one 'moov' box: only the boxes that describe a track or a tag
// are entered, so the depth is that of the deepest path (moov/trak/udta/meta/
// ilst/item/data), however deep a file nests its boxes.
class QuickTimeHeaderRead::MovieWalk {
public:
    MovieWalk(const ByteSource& source, Store* store) : m_source(source), m_store(store) {}

    bool Walk(const Box& movie)
    {
        return ForEachChild(movie, [this](const Box& box) {
            if (Is(box.type, "trak"))
                return Track(box);
            if (Is(box.type, "udta"))
                return MovieUserData(box);
            if (Is(box.type, "meta"))
                return Meta(box, nullptr);
            return true;
        });
    }

private:
    // visit(child) for every child of 'parent' in order; false when a child
    // is broken, the box budget is spent or visit returns false.
    template <class Visit>
    bool ForEachChild(const Box& parent, Visit visit, uint64_t skip = 0)
    {
        uint64_t position = parent.data + skip;
        for (;;) {
            Box child;
            if (position > parent.end)
                return false;
            if (position < parent.end && ++m_boxes > kMaxMovieBoxes)
                return false;
            Found found = ReadBoxHeader(m_source, position, parent.end, false, &child);
            if (found == Found::End)
                return true;
            if (found == Found::Broken || !visit(child))
                return false;
            position = child.end;
        }
    }

    // The first bytes of a box's data, up to 'limit'; 'read' gets their number.
    bool ReadData(const Box& box, uint32_t limit, uint8_t* buffer, uint32_t* read)
    {
        *read = UpTo(box.Bytes(), limit);
        return ReadBytes(m_source, box.data, *read, buffer);
    }

    bool Track(const Box& trak)
    {
        Store::Track& track = m_store->current;
        track = Store::Track();
        bool read = ForEachChild(trak, [&](const Box& box) {
            if (Is(box.type, "tkhd"))
                return TrackHeader(box, &track);
            if (Is(box.type, "mdia"))
                return Media(box, &track);
            if (Is(box.type, "udta"))
                return TrackUserData(box, &track);
            return true;
        });
        if (!read)
            return false;
        if (track.isSound && m_store->trackCount < kMaxAudioTracks)
            m_store->tracks[m_store->trackCount++] = track;
        return true;
    }

    bool TrackHeader(const Box& box, Store::Track* track)
    {
        uint8_t data[kTrackHeaderBytes];
        uint32_t bytes;
        if (!ReadData(box, sizeof data, data, &bytes))
            return false;
        if (bytes < kFullBoxBytes)
            return true;
        // Version 1 has 64-bit times, version 0 32-bit ones.
        uint32_t times = data[0] == 1 ? 8 : 4;
        uint32_t idAt = kFullBoxBytes + 2 * times;
        uint32_t groupAt = idAt + 4 + 4 + times + 8 + 2;
        if (bytes < groupAt + 2)
            return true;
        track->trackId = Be32(data + idAt);
        track->enabled = (Be32(data) & kTrackEnabled) != 0;
        track->alternateGroup = Be16(data + groupAt);
        return true;
    }

    bool Media(const Box& mdia, Store::Track* track)
    {
        return ForEachChild(mdia, [&](const Box& box) {
            if (Is(box.type, "mdhd"))
                return MediaHeader(box, track);
            if (Is(box.type, "hdlr"))
                return Handler(box, track);
            if (Is(box.type, "elng"))
                return ExtendedLanguage(box, track);
            if (Is(box.type, "minf"))
                return MediaInformation(box, track);
            return true;
        });
    }

    bool MediaHeader(const Box& box, Store::Track* track)
    {
        uint8_t data[kMediaHeaderBytes];
        uint32_t bytes;
        if (!ReadData(box, sizeof data, data, &bytes))
            return false;
        if (bytes < kFullBoxBytes)
            return true;
        uint32_t languageAt = data[0] == 1 ? kFullBoxBytes + 28 : kFullBoxBytes + 16;
        if (bytes < languageAt + 2 || track->extendedLanguage)
            return true;
        char letters[3];
        if (QuickTimeLanguageCode(Be16(data + languageAt), letters)) {
            std::memcpy(track->language, letters, 3);
            track->languageLength = 3;
        }
        return true;
    }

    bool ExtendedLanguage(const Box& box, Store::Track* track)
    {
        uint8_t data[kFullBoxBytes + kMaxLanguageBytes];
        uint32_t bytes;
        if (!ReadData(box, sizeof data, data, &bytes))
            return false;
        if (bytes <= kFullBoxBytes)
            return true;
        const uint8_t* tag = data + kFullBoxBytes;
        uint32_t length = bytes - kFullBoxBytes;
        const void* end = std::memchr(tag, 0, length);
        if (end)
            length = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - tag);
        else if (box.Bytes() > sizeof data)
            return true;  // longer than any tag kept: mdhd's code stands
        if (length == 0 || !IsLanguageTag(tag, length) || (length == 3 && std::memcmp(tag, "und", 3) == 0))
            return true;
        std::memcpy(track->language, tag, length);
        track->languageLength = length;
        track->extendedLanguage = true;
        return true;
    }

    bool Handler(const Box& box, Store::Track* track)
    {
        uint8_t data[kHandlerFixedBytes + kMaxNameBytes + 1];
        uint32_t bytes;
        if (!ReadData(box, sizeof data, data, &bytes))
            return false;
        if (bytes < kHandlerFixedBytes)
            return true;
        track->isSound = Is(data + 8, "soun");
        const uint8_t* name = data + kHandlerFixedBytes;
        uint32_t length = bytes - kHandlerFixedBytes;
        // QuickTime writes a counted string (and a component type where MP4
        // has 0), MP4 a null-terminated one.
        bool counted = Be32(data + 4) != 0 || (length > 0 && name[0] == length - 1 && name[0] > 0);
        if (counted && length > 0) {
            uint32_t count = name[0];
            name += 1;
            length = count < length - 1 ? count : length - 1;
        }
        const void* end = std::memchr(name, 0, length);
        if (end)
            length = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - name);
        if (!IsDefaultHandlerName(name, length))
            track->SetName(name, length, kFromHandler);
        return true;
    }

    bool MediaInformation(const Box& minf, Store::Track* track)
    {
        return ForEachChild(minf, [&](const Box& stbl) {
            if (!Is(stbl.type, "stbl"))
                return true;
            // Only the sample description: the tables after it grow with the film.
            return ForEachChild(stbl, [&](const Box& box) {
                return !Is(box.type, "stsd") || SampleDescription(box, track);
            });
        });
    }

    bool SampleDescription(const Box& box, Store::Track* track)
    {
        uint8_t data[kSoundDescriptionBytes];
        uint32_t bytes;
        if (!ReadData(box, sizeof data, data, &bytes))
            return false;
        SoundFormat format;
        if (!ReadSoundFormat(data, bytes, box.Bytes(), &format))
            return true;
        if (Is(format.type, "mp4a") && !EntryBoxes(box, &format))
            return false;
        track->format = format;
        return true;
    }

    // An MPEG-4 audio entry's 'esds', in the entry or (QuickTime) in its 'wave'.
    bool EntryBoxes(const Box& stsd, SoundFormat* format)
    {
        Box entry;
        entry.data = stsd.data + format->boxesAt;
        entry.end = stsd.data + format->boxesEnd;
        if (entry.data > entry.end)
            return true;
        auto esds = [&](const Box& box) {
            if (!Is(box.type, "esds"))
                return true;
            uint8_t data[kMaxEsdsBytes];
            uint32_t bytes;
            if (!ReadData(box, sizeof data, data, &bytes))
                return false;
            ReadEsdsFormat(data, bytes, format);
            return true;
        };
        return ForEachChild(entry, [&](const Box& box) {
            if (Is(box.type, "wave"))
                return ForEachChild(box, esds);
            return esds(box);
        });
    }

    bool TrackUserData(const Box& udta, Store::Track* track)
    {
        return ForEachChild(udta, [&](const Box& box) {
            if (Is(box.type, "name"))
                return NameBox(box, track);
            if (Is(box.type, "meta"))
                return Meta(box, track);
            if (Is(box.type, "\xa9nam"))
                return TextItem(box, [&](const uint8_t* text, uint32_t length) {
                    track->SetName(text, length, kFromTextItem);
                });
            return true;
        });
    }

    bool NameBox(const Box& box, Store::Track* track)
    {
        uint8_t data[kMaxNameBytes + 1];
        uint32_t bytes;
        if (!ReadData(box, sizeof data, data, &bytes))
            return false;
        const void* end = std::memchr(data, 0, bytes);
        uint32_t length = end ? static_cast<uint32_t>(static_cast<const uint8_t*>(end) - data) : bytes;
        track->SetName(data, length, kFromNameBox);
        return true;
    }

    bool MovieUserData(const Box& udta)
    {
        return ForEachChild(udta, [this](const Box& box) {
            if (Is(box.type, "meta"))
                return Meta(box, nullptr);
            const TagKey* key = FindTagKey(box.type, kTextItem);
            if (!key)
                return true;
            return TextItem(box, [&](const uint8_t* text, uint32_t length) { SetTag(*key, text, length); });
        });
    }

    // The tags that the entries of a 'keys' box name, by their 1-based index.
    struct Keys {
        const TagKey* byIndex[kMaxKeys] = {};
        uint32_t count = 0;
    };

    // 'meta' is a full box in MP4 and a plain one in QuickTime: the first
    // four bytes are then a child's size, never 0.
    bool Meta(const Box& meta, Store::Track* track)
    {
        uint8_t first[kFullBoxBytes];
        if (meta.Bytes() < kFullBoxBytes || !ReadBytes(m_source, meta.data, kFullBoxBytes, first))
            return meta.Bytes() < kFullBoxBytes;
        uint64_t skip = Be32(first) == 0 ? kFullBoxBytes : 0;
        Keys keys;
        return ForEachChild(
            meta,
            [&](const Box& box) {
                if (Is(box.type, "keys") && !track)
                    return ReadKeys(box, &keys);
                return !Is(box.type, "ilst") || ItemList(box, track, keys);
            },
            skip);
    }

    // QuickTime's 'mdta' metadata names its ilst items in a 'keys' box:
    // version and flags, a count, then entries of a 32-bit size, a namespace
    // and the name. Entries past the first kMaxKeys, or past the bytes read,
    // name nothing.
    bool ReadKeys(const Box& box, Keys* keys)
    {
        uint8_t* data = m_text;
        uint32_t bytes;
        if (!ReadData(box, kMaxKeysBytes, data, &bytes))
            return false;
        uint32_t at = kFullBoxBytes + 4;
        uint32_t count = bytes >= at ? Be32(data + kFullBoxBytes) : 0;
        for (uint32_t i = 0; i < count && i < kMaxKeys && bytes - at >= 8; ++i) {
            uint32_t size = Be32(data + at);
            if (size < 8 || size > bytes - at)
                break;
            if (Is(data + at + 4, "mdta"))
                keys->byIndex[i] = FindKeyName(data + at + 8, size - 8);
            keys->count = i + 1;
            at += size;
        }
        return true;
    }

    // The movie's tags, or a track's name ('©nam') when 'track' is given.
    bool ItemList(const Box& ilst, Store::Track* track, const Keys& keys)
    {
        return ForEachChild(ilst, [&](const Box& item) {
            uint32_t index = Be32(item.type);
            const TagKey* key = keys.count > 0 && index >= 1 && index <= keys.count ? keys.byIndex[index - 1]
                                                                                   : FindTagKey(item.type, kItem);
            if (!key || (track && key->tag != 0))
                return true;
            return ForEachChild(item, [&](const Box& data) {
                if (!Is(data.type, "data"))
                    return true;
                return DataBox(data, [&](const uint8_t* text, uint32_t length) {
                    if (track)
                        track->SetName(text, length, kFromItemList);
                    else
                        SetTag(*key, text, length);
                });
            });
        });
    }

    // An ilst 'data' box holding UTF-8 text: its type and locale, then the text.
    template <class Take>
    bool DataBox(const Box& box, Take take)
    {
        uint8_t* buffer = m_text;
        uint32_t bytes;
        if (!ReadData(box, kDataPrefixBytes + kMaxTagBytes + 1, buffer, &bytes))
            return false;
        if (bytes < kDataPrefixBytes || Be32(buffer) != kUtf8Data)
            return true;
        TakeText(buffer + kDataPrefixBytes, bytes - kDataPrefixBytes, box.Bytes() - kDataPrefixBytes, take);
        return true;
    }

    // A QuickTime user data text item: the first of its entries, each a
    // 16-bit size, a 16-bit language and the text; a text in a Macintosh
    // language's encoding is taken only when it is ASCII, which reads alike.
    template <class Take>
    bool TextItem(const Box& box, Take take)
    {
        uint8_t* buffer = m_text;
        uint32_t bytes;
        if (!ReadData(box, kTextPrefixBytes + kMaxTagBytes + 1, buffer, &bytes))
            return false;
        if (bytes < kTextPrefixBytes)
            return true;
        uint32_t size = Be16(buffer);
        uint16_t language = Be16(buffer + 2);
        if (size > box.Bytes() - kTextPrefixBytes)
            return true;
        uint32_t have = bytes - kTextPrefixBytes;
        const uint8_t* text = buffer + kTextPrefixBytes;
        if (language < 0x400 && !IsAscii(text, have < size ? have : size))
            return true;
        TakeText(text, have < size ? have : size, size, take);
        return true;
    }

    // 'have' bytes of a text of 'whole' bytes: up to its first null, cut to
    // the longest text kept.
    template <class Take>
    static void TakeText(const uint8_t* text, uint32_t have, uint64_t whole, Take take)
    {
        const void* end = std::memchr(text, 0, have);
        uint32_t length = end ? static_cast<uint32_t>(static_cast<const uint8_t*>(end) - text) : have;
        if (!end && whole > have) {
            // Cut: keep whole characters only.
            length = CutToCharacter(text, length, length > 0 ? length - 1 : 0);
        }
        if (length > 0)
            take(text, length);
    }

    void SetTag(const TagKey& key, const uint8_t* text, uint32_t length)
    {
        Store::Tag& tag = m_store->tags[key.tag];
        if (tag.rank >= 0 && tag.rank <= key.rank)
            return;
        tag.length = CutToCharacter(text, length, kMaxTagBytes);
        std::memcpy(tag.text, text, tag.length);
        tag.rank = key.rank;
    }

    const ByteSource& m_source;
    Store* m_store;
    int m_boxes = 0;
    // One text read at a time, before it is copied where it belongs.
    uint8_t m_text[kDataPrefixBytes + kMaxTagBytes + 1];
    static_assert(sizeof m_text >= kMaxKeysBytes, "the keys are read into the text buffer");
};

QuickTimeHeaderRead::~QuickTimeHeaderRead() { Reset(); }

void QuickTimeHeaderRead::Reset()
{
    delete m_store;
    m_store = nullptr;
}

bool QuickTimeHeaderRead::LooksLikeQuickTime(const uint8_t* first, size_t length)
{
    if (!first || length < kSignatureBytes)
        return false;
    static const char* const kFirstBoxes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"};
    uint32_t size = Be32(first);
    if (size != 0 && size != 1 && size < 8)
        return false;
    for (const char* type : kFirstBoxes)
        if (Is(first + 4, type))
            return true;
    return false;
}

bool QuickTimeHeaderRead::Read(const ByteSource& source)
{
    Reset();
    uint8_t first[kSignatureBytes];
    if (!ReadBytes(source, 0, sizeof first, first) || !LooksLikeQuickTime(first, sizeof first))
        return false;
    uint64_t position = 0;
    for (int boxes = 0; boxes < kMaxTopLevelBoxes; ++boxes) {
        Box box;
        if (ReadBoxHeader(source, position, source.length, true, &box) != Found::Box)
            return false;
        if (Is(box.type, "moov")) {
            m_store = new (std::nothrow) Store;
            MovieWalk* walk = m_store ? new (std::nothrow) MovieWalk(source, m_store) : nullptr;
            bool read = walk && walk->Walk(box);
            delete walk;
            if (!read)
                Reset();
            return read;
        }
        position = box.end;
    }
    return false;
}

int32_t QuickTimeHeaderRead::AudioStreamCount() const { return m_store ? m_store->trackCount : 0; }

void QuickTimeHeaderRead::ReportAudioStreams(AudioStreamFound onStream, void* context) const
{
    if (!m_store || !onStream)
        return;
    for (int32_t i = 0; i < m_store->trackCount; ++i) {
        const Store::Track& track = m_store->tracks[i];
        AudioStreamFacts facts;
        facts.ordinal = i + 1;
        facts.streamNumber = track.trackId;
        facts.name = track.nameLength ? track.name : nullptr;
        facts.nameLength = track.nameLength;
        facts.language = track.languageLength ? track.language : nullptr;
        facts.languageLength = track.languageLength;
        facts.hasDefaultFlag = track.alternateGroup != 0;
        facts.isDefault = facts.hasDefaultFlag && track.enabled;
        facts.sampleRate = track.format.sampleRate;
        facts.channels = track.format.channels;
        facts.bitsPerSample = track.format.bitsPerSample;
        facts.formatTag = track.format.formatTag;
        onStream(context, facts);
    }
}

void QuickTimeHeaderRead::ReportContentTags(ContentTagFound onTag, void* context) const
{
    if (!m_store || !onTag)
        return;
    for (int i = 0; i < kTagCount; ++i) {
        const Store::Tag& tag = m_store->tags[i];
        if (tag.rank >= 0)
            onTag(context, kTagIds[i], tag.text, tag.length);
    }
}
