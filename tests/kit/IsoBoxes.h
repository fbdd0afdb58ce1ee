#pragma once
// Small QuickTime/MP4 boxes built by hand, for the edges that no muxer
// writes: sizes past the end, 64-bit sizes, odd versions, huge counts.
// Portable (native tests and the fuzz seeds use it too).
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace qxtest {
namespace iso {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
inline void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}
inline void Put64(Bytes& b, uint64_t v)
{
    Put32(b, static_cast<uint32_t>(v >> 32));
    Put32(b, static_cast<uint32_t>(v));
}
inline void PutText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A box with a 32-bit size, or a 64-bit one when 'large'.
inline Bytes Box(const char* type, const Bytes& data, bool large = false)
{
    Bytes b;
    Put32(b, large ? 1u : static_cast<uint32_t>(8 + data.size()));
    PutText(b, std::string(type, 4));
    if (large)
        Put64(b, 16 + data.size());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
inline Bytes FullBox(const char* type, uint8_t version, uint32_t flags, const Bytes& data)
{
    Bytes b;
    Put32(b, static_cast<uint32_t>(version) << 24 | (flags & 0xFFFFFF));
    b.insert(b.end(), data.begin(), data.end());
    return Box(type, b);
}

inline Bytes Ftyp(const char* brand = "isom")
{
    Bytes b;
    PutText(b, std::string(brand, 4));
    Put32(b, 0);
    PutText(b, std::string(brand, 4));
    return Box("ftyp", b);
}

// tkhd up to alternate_group and the rest of its fields, version 0 or 1.
inline Bytes Tkhd(uint32_t trackId, uint32_t flags, uint16_t alternateGroup, uint8_t version = 0)
{
    Bytes b;
    int times = version == 1 ? 8 : 4;
    for (int i = 0; i < 2 * times; ++i)
        b.push_back(0);
    Put32(b, trackId);
    Put32(b, 0);
    for (int i = 0; i < times; ++i)
        b.push_back(0);
    Put64(b, 0);
    Put16(b, 0);  // layer
    Put16(b, alternateGroup);
    Put16(b, 0x0100);  // volume
    Put16(b, 0);
    for (int i = 0; i < 36 + 8; ++i)
        b.push_back(0);  // matrix, width, height
    return FullBox("tkhd", version, flags, b);
}

inline uint16_t PackedLanguage(const char* code)
{
    return static_cast<uint16_t>((code[0] - 0x60) << 10 | (code[1] - 0x60) << 5 | (code[2] - 0x60));
}

inline Bytes Mdhd(uint16_t language, uint8_t version = 0)
{
    Bytes b;
    int times = version == 1 ? 8 : 4;
    for (int i = 0; i < 2 * times; ++i)
        b.push_back(0);
    Put32(b, 48000);
    for (int i = 0; i < times; ++i)
        b.push_back(0);
    Put16(b, language);
    Put16(b, 0);
    return FullBox("mdhd", version, 0, b);
}

// An MP4 handler (null-terminated name) or a QuickTime one (component type
// 'mhlr', counted name).
inline Bytes Hdlr(const char* handler, const std::string& name, bool quickTime = false)
{
    Bytes b;
    PutText(b, quickTime ? "mhlr" : std::string(4, '\0'));
    PutText(b, std::string(handler, 4));
    for (int i = 0; i < 12; ++i)
        b.push_back(0);
    if (quickTime) {
        b.push_back(static_cast<uint8_t>(name.size()));
        PutText(b, name);
    } else {
        PutText(b, name);
        b.push_back(0);
    }
    return FullBox("hdlr", 0, 0, b);
}

// A sound sample entry of version 0 or 1 (16.16 rate).
inline Bytes SoundEntry(const char* type, uint32_t rate, uint16_t channels, uint16_t bits, uint16_t version = 0)
{
    Bytes b(6, 0);
    Put16(b, 1);  // data reference index
    Put16(b, version);
    Put16(b, 0);
    Put32(b, 0);
    Put16(b, channels);
    Put16(b, bits);
    Put16(b, version == 1 ? 0xFFFE : 0);
    Put16(b, 0);
    Put32(b, rate << 16);
    if (version == 1)
        for (int i = 0; i < 16; ++i)
            b.push_back(0);
    return Box(type, b);
}

// A version 2 sound entry: float64 rate, 32-bit channels and bits.
inline Bytes SoundEntryV2(const char* type, double rate, uint32_t channels, uint32_t bits, uint32_t flags)
{
    Bytes b(6, 0);
    Put16(b, 1);
    Put16(b, 2);
    Put16(b, 0);
    Put32(b, 0);
    Put16(b, 3);
    Put16(b, 16);
    Put16(b, 0xFFFE);
    Put16(b, 0);
    Put32(b, 0x00010000);
    Put32(b, 72);
    uint64_t rateBits;
    static_assert(sizeof rateBits == sizeof rate, "IEEE double");
    std::memcpy(&rateBits, &rate, sizeof rate);
    Put64(b, rateBits);
    Put32(b, channels);
    Put32(b, 0x7F000000);
    Put32(b, bits);
    Put32(b, flags);
    Put32(b, bits / 8 * channels);
    Put32(b, 1);
    return Box(type, b);
}

// An 'esds' for AAC: ES and decoder configuration descriptors around an
// AudioSpecificConfig of object type 2 with the given rate index and channels.
inline Bytes Esds(uint8_t rateIndex, uint8_t channels)
{
    Bytes asc{static_cast<uint8_t>(2 << 3 | rateIndex >> 1), static_cast<uint8_t>((rateIndex & 1) << 7 | channels << 3)};
    Bytes config{0x40, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, static_cast<uint8_t>(asc.size())};
    config.insert(config.end(), asc.begin(), asc.end());
    Bytes es{0, 1, 0, 4, static_cast<uint8_t>(config.size())};
    es.insert(es.end(), config.begin(), config.end());
    Bytes body{3, static_cast<uint8_t>(es.size())};
    body.insert(body.end(), es.begin(), es.end());
    return FullBox("esds", 0, 0, body);
}

// A sample entry with boxes of its own after its fields.
inline Bytes WithBoxes(const Bytes& entry, const Bytes& boxes)
{
    Bytes b = entry;
    b.insert(b.end(), boxes.begin(), boxes.end());
    uint32_t size = static_cast<uint32_t>(b.size());
    b[0] = static_cast<uint8_t>(size >> 24);
    b[1] = static_cast<uint8_t>(size >> 16);
    b[2] = static_cast<uint8_t>(size >> 8);
    b[3] = static_cast<uint8_t>(size);
    return b;
}

inline Bytes Stsd(const Bytes& entry, uint32_t count = 1)
{
    Bytes b;
    Put32(b, count);
    b.insert(b.end(), entry.begin(), entry.end());
    return FullBox("stsd", 0, 0, b);
}

// A trak of the given handler, with its boxes after tkhd in mdia (mdhd,
// hdlr, ...), its sample description and its own udta children.
inline Bytes Trak(const Bytes& tkhd, const Bytes& mdiaBoxes, const Bytes& stsd, const Bytes& udta = {})
{
    Bytes stbl = Box("stbl", stsd);
    Bytes minf = Box("minf", Cat({FullBox("smhd", 0, 0, Bytes(4, 0)), stbl}));
    Bytes trak = Cat({tkhd, Box("mdia", Cat({mdiaBoxes, minf}))});
    if (!udta.empty())
        trak = Cat({trak, Box("udta", udta)});
    return Box("trak", trak);
}

inline Bytes SoundTrak(uint32_t id, const char* language, const std::string& handlerName = "SoundHandler",
                       const Bytes& udta = {})
{
    return Trak(Tkhd(id, 3, 0), Cat({Mdhd(PackedLanguage(language)), Hdlr("soun", handlerName)}),
                Stsd(SoundEntry("sowt", 48000, 2, 16)), udta);
}

// An ilst item holding UTF-8 text (data type 1), or another data type.
inline Bytes Item(const char* key, const std::string& text, uint32_t dataType = 1)
{
    Bytes data;
    Put32(data, dataType);
    Put32(data, 0);
    PutText(data, text);
    return Box(key, Box("data", data));
}

// moov/udta/meta: an MP4 full box with its handler, then the ilst.
inline Bytes Meta(const Bytes& items, bool fullBox = true)
{
    Bytes body = Cat({Hdlr("mdir", ""), Box("ilst", items)});
    return fullBox ? FullBox("meta", 0, 0, body) : Box("meta", body);
}

// QuickTime's 'mdta' metadata: a handler 'mdta', the key names, and an ilst
// whose items are typed by their 1-based key index.
inline Bytes KeyedMeta(const std::vector<std::string>& names, const std::vector<std::string>& texts)
{
    Bytes keys;
    Put32(keys, static_cast<uint32_t>(names.size()));
    for (const std::string& name : names) {
        Put32(keys, static_cast<uint32_t>(8 + name.size()));
        PutText(keys, "mdta");
        PutText(keys, name);
    }
    Bytes items;
    for (size_t i = 0; i < texts.size(); ++i) {
        Bytes index;
        Put32(index, static_cast<uint32_t>(i + 1));
        Bytes item = Item("xxxx", texts[i]);
        std::memcpy(&item[4], index.data(), 4);
        items.insert(items.end(), item.begin(), item.end());
    }
    return FullBox("meta", 0, 0, Cat({Hdlr("mdta", ""), FullBox("keys", 0, 0, keys), Box("ilst", items)}));
}

// A QuickTime user data text item: 16-bit size, 16-bit language, text.
inline Bytes TextItem(const char* key, const std::string& text, uint16_t language = 0x55C4)
{
    Bytes b;
    Put16(b, static_cast<uint32_t>(text.size()));
    Put16(b, language);
    PutText(b, text);
    return Box(key, b);
}

}  // namespace iso
}  // namespace qxtest
