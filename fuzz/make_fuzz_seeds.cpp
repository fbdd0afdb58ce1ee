// Writes the seed corpora of the fuzz targets into <folder>/<target>/:
// small AVI files made with BuildAvi, whole and cut short, number texts,
// small Matroska files built element by element and small QuickTime files
// built box by box.
// Run again only to change the seeds: the output is committed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "MatroskaSeeds.h"
#include "tests/kit/IsoBoxes.h"
#include "tools/avi/AviWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool Write(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
        return false;
    }
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

avi::AudioTrack Tone(uint16_t language, const std::string& name)
{
    avi::AudioTrack track;
    track.sampleRate = 1000;   // a few dozen bytes of samples: the headers are what counts
    track.channels = 1;
    track.bitsPerSample = 8;
    track.language = language;
    track.name = name;
    return track;
}

avi::Movie ShortMovie()
{
    avi::Movie movie;
    movie.seconds = 0.05;
    movie.chunkMs = 50;
    return movie;
}

// A video stream in English before a German and an English track.
Bytes VideoAndTwoTracks()
{
    avi::Movie movie = ShortMovie();
    movie.hasVideo = true;
    movie.video.width = 1;
    movie.video.height = 1;
    movie.video.fps = 20;
    movie.video.language = 0x0409;
    movie.audio = {Tone(0x0407, "Deutsch"), Tone(0x0409, "English")};
    return avi::BuildAvi(movie);
}

// Audio only, with a JUNK chunk before the stream lists, an odd-sized stream
// name (padded) and INFO tags.
Bytes ThreeTracksWithTags()
{
    avi::Movie movie = ShortMovie();
    movie.audio = {Tone(0, ""), Tone(0x040C, "Francais"), Tone(0x0410, "")};
    movie.junkBeforeHeaders = 6;
    movie.info = {{"INAM", "seed"}, {"ICAS", "2"}};
    return avi::BuildAvi(movie);
}

// Every language word 0.
Bytes NoLanguages()
{
    avi::Movie movie = ShortMovie();
    movie.hasVideo = true;
    movie.video.width = 1;
    movie.video.height = 1;
    movie.audio = {Tone(0, "")};
    return avi::BuildAvi(movie);
}

Bytes Cut(const Bytes& file, size_t size) { return Bytes(file.begin(), file.begin() + std::min(size, file.size())); }

// Cut short with the RIFF size made to agree, so that the walk goes on into
// the broken list instead of stopping at the RIFF header.
Bytes CutWithRiffSize(const Bytes& file, size_t size)
{
    Bytes cut = Cut(file, size);
    uint32_t riff = static_cast<uint32_t>(cut.size() - 8);
    for (int i = 0; i < 4; ++i) cut[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return cut;
}

// The RIFF header and the header list alone, the RIFF size made to end with
// the list: every size at its limit, one byte from running past the file.
Bytes HeadersOnly(const Bytes& file)
{
    uint32_t hdrl = static_cast<uint32_t>(file[16]) | static_cast<uint32_t>(file[17]) << 8 |
                    static_cast<uint32_t>(file[18]) << 16 | static_cast<uint32_t>(file[19]) << 24;
    return CutWithRiffSize(file, 12 + 8 + hdrl);
}

// The stream lists pushed past the first 4096 bytes, as ffmpeg's reserved
// indexes push them.
Bytes FarHeaders()
{
    avi::Movie movie = ShortMovie();
    movie.hasVideo = true;
    movie.video.width = 1;
    movie.video.height = 1;
    movie.video.language = 0x0407;
    movie.audio = {Tone(0x0409, "English"), Tone(0x0407, "Deutsch")};
    movie.junkBeforeHeaders = 4200;
    movie.info = {{"INAM", "far"}};
    return avi::BuildAvi(movie);
}

// The avi_language_patch target's control block (see its source) before a file.
Bytes Control(uint8_t flags, uint8_t failingWrite, uint32_t defaultId, uint16_t firstTrackId, const Bytes& file)
{
    Bytes bytes = {flags, failingWrite,
                   static_cast<uint8_t>(defaultId), static_cast<uint8_t>(defaultId >> 8),
                   static_cast<uint8_t>(defaultId >> 16), static_cast<uint8_t>(defaultId >> 24),
                   static_cast<uint8_t>(firstTrackId), static_cast<uint8_t>(firstTrackId >> 8)};
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

// ---- QuickTime/MP4 ----

namespace iso = qxtest::iso;

// moov first: a video track, two sound tracks (one named by udta, one by
// its handler, an AAC one with its configuration) and the movie's item list.
Bytes MovieFirst()
{
    using namespace iso;
    Bytes video = Trak(Tkhd(1, 3, 0), Cat({Mdhd(PackedLanguage("eng")), Hdlr("vide", "VideoHandler")}),
                       Stsd(Box("avc1", Bytes(8, 0))));
    Bytes english = Trak(Tkhd(2, 3, 1), Cat({Mdhd(PackedLanguage("eng")), Hdlr("soun", "SoundHandler")}),
                         Stsd(SoundEntry("sowt", 8000, 1, 16)), Box("name", Bytes{'E', 'n'}));
    Bytes french = Trak(Tkhd(3, 2, 1), Cat({Mdhd(1), Hdlr("soun", "Fr", true)}),
                        Stsd(WithBoxes(SoundEntry("mp4a", 48000, 2, 16), Esds(3, 1))));
    Bytes tags = Box("udta", Meta(Cat({Item("\xa9nam", "T"), Item("\xa9" "ART", "A"), Item("cprt", "C"),
                                        Item("desc", "D")})));
    return Cat({Ftyp(), Box("moov", Cat({video, english, french, tags})), Box("mdat", Bytes(16, 0))});
}

// moov after a 64-bit mdat: QuickTime's counted handler names, version 1
// and 2 sound descriptions, the AAC configuration in 'wave', elng, and
// QuickTime's text items.
Bytes MovieLast()
{
    using namespace iso;
    Bytes first = Trak(Tkhd(1, 3, 0, 1), Cat({Mdhd(2, 1), FullBox("elng", 0, 0, Bytes{'d', 'e', 0}), Hdlr("soun", "", true)}),
                       Stsd(WithBoxes(SoundEntry("mp4a", 44100, 2, 16, 1), Box("wave", Esds(4, 2)))));
    Bytes second = Trak(Tkhd(2, 3, 0), Cat({Mdhd(PackedLanguage("ita")), Hdlr("soun", "", true)}),
                        Stsd(SoundEntryV2("lpcm", 96000.0, 2, 24, 0)),
                        Cat({Meta(Item("\xa9nam", "Due")), TextItem("\xa9nam", "x")}));
    Bytes tags = Box("udta", Cat({TextItem("\xa9nam", "T"), TextItem("\xa9" "cpy", "C", 0), Bytes(4, 0)}));
    return Cat({Ftyp("qt  "), Box("wide", {}), Box("mdat", Bytes(8, 0), true), Box("moov", Cat({first, second, tags}))});
}

// QuickTime's 'mdta' metadata, its items named by a 'keys' box.
Bytes KeyedTags()
{
    using namespace iso;
    Bytes meta = KeyedMeta({"com.apple.quicktime.title", "artist", "encoder"}, {"T", "A", "E"});
    return Cat({Ftyp("qt  "), Box("moov", Cat({SoundTrak(1, "eng"), Box("udta", meta)}))});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <corpus folder>\n");
        return 1;
    }
    const std::string root = argv[1];
    const Bytes a = VideoAndTwoTracks(), b = ThreeTracksWithTags(), c = NoLanguages();
    const Bytes first = MovieFirst(), last = MovieLast();
    if (a.empty() || b.empty() || c.empty()) {
        std::fprintf(stderr, "make_fuzz_seeds: BuildAvi refused a movie\n");
        return 1;
    }

    struct Seed {
        const char* target;
        const char* name;
        Bytes bytes;
    };
    const std::vector<Seed> seeds = {
        {"stream_header_scan", "video_two_tracks.avi", a},
        {"stream_header_scan", "three_tracks_tags.avi", b},
        {"stream_header_scan", "no_languages.avi", c},
        {"stream_header_scan", "cut_in_first_strh.avi", Cut(a, 0x78)},
        {"avi_header_walk", "video_two_tracks.avi", a},
        {"avi_header_walk", "three_tracks_tags.avi", b},
        {"avi_header_walk", "far_headers.avi", FarHeaders()},
        {"avi_header_walk", "headers_only.avi", HeadersOnly(a)},
        {"avi_header_walk", "cut_in_stream_list.avi", CutWithRiffSize(a, 0x120)},
        {"avi_language_patch", "patch_video_two_tracks", Control(0, 0, 0x0407, 0x0409, a)},
        {"avi_language_patch", "patch_three_tracks_tags", Control(0, 0, 0xFFFF0409, 0x0407, b)},
        {"avi_language_patch", "patch_no_languages", Control(0, 0, 0x0409, 0x0409, c)},
        {"avi_language_patch", "same_values", Control(0x08, 0, 0, 0, a)},
        {"avi_language_patch", "second_write_fails", Control(0x10, 1, 0x0410, 0x0411, b)},
        {"avi_language_patch", "restore_fails", Control(0x30, 1, 0x0410, 0x0411, a)},
        {"avi_language_patch", "one_id_too_few", Control(0x06, 0, 0x0409, 0x0409, b)},
        {"avi_language_patch", "size_unknown", Control(0x01, 0, 0x0409, 0x0409, a)},
        {"avi_language_patch", "headers_only", Control(0, 0, 0x0409, 0x0407, HeadersOnly(a))},
        {"avi_language_patch", "cut_riff_past_end", Control(0, 0, 0x0409, 0x0409, Cut(a, 0x120))},
        {"avi_language_patch", "cut_in_stream_list", Control(0, 0, 0x0409, 0x0409, CutWithRiffSize(a, 0x120))},
        {"quicktime_header_read", "moov_first.mp4", first},
        {"quicktime_header_read", "moov_last.mov", last},
        {"quicktime_header_read", "cut_in_moov.mov", Cut(last, last.size() - 40)},
        {"quicktime_header_read", "cut_in_tracks.mp4", Cut(first, 300)},
        {"quicktime_header_read", "keyed_tags.mov", KeyedTags()},
        {"number_text", "decimal", Text("  -2147483648")},
        {"number_text", "decimal_overflow", Text("\t+99999999999999999999x")},
        {"number_text", "decimal_track", Text("2")},
        {"number_text", "hex_lcid", Text("0x0409")},
        {"number_text", "hex_saturated", Text("0x100000000")},
        {"number_text", "hex_no_digits", Text("0x")},
        {"number_text", "hex_upper_prefix", Text("0X40c")},
        {"number_text", "utf16_digits", Bytes{'1', 0, '2', 0, 0x33, 0x01, '4', 0, 0, 0}},
        {"editor_arguments", "default_and_tracks", Text("1033\n1031\n-1")},
        {"editor_arguments", "range_ends", Text("4294967295\n-2147483648\n+0")},
        {"editor_arguments", "past_range", Text("1033\n4294967296")},
        {"editor_arguments", "not_a_number", Text("1033\n12a\n")},
        {"matroska_header_read", "three_tracks_tags.mka", matroska_seeds::Plain()},
        {"matroska_header_read", "behind_a_cluster.webm", matroska_seeds::WebmBehindACluster()},
        {"matroska_header_read", "unknown_sizes.mka", matroska_seeds::UnknownSizes()},
        {"matroska_header_read", "seekhead_loop.mka", matroska_seeds::SeekHeadLoop()},
        {"matroska_header_read", "eight_byte_sizes.mka", matroska_seeds::EightByteSizes()},
        {"matroska_header_read", "cut_in_tracks.mka", matroska_seeds::Cut(matroska_seeds::Plain(), 120)},
    };
    for (const Seed& seed : seeds)
        if (!Write(root + "/" + seed.target + "/" + seed.name, seed.bytes))
            return 1;
    std::printf("%zu seeds written under %s\n", seeds.size(), root.c_str());
    return 0;
}
