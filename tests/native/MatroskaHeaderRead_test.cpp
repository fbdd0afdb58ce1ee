// The Matroska reader on the files of real muxers (made at test time by
// tools/real-muxer-files.sh) and on files built element by element for the
// edges: cuts, sizes past the end, unknown sizes, SeekHead loops, counts and
// sizes past the reader's limits, a 2 GiB file whose headers lie at its end.
// test-fixture: real-muxer-files
#include "catalogue/parse/MatroskaHeaderRead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/kit/EbmlBuilder.h"

namespace {

using namespace ebml;
using namespace matroska;

// A file of 'length' bytes of which only the pieces are stored; the rest
// reads as zeros. Counts what is read; a read past the length fails the test.
struct SparseSource {
    // Stored bytes and where they begin in the file.
    struct Piece {
        uint64_t position;
        Bytes bytes;
    };
    std::vector<Piece> pieces;
    // The size reported to the reader; it may lie far beyond the last stored piece.
    uint64_t length = 0;
    // Bytes of the successful reads alone; 'reads' counts refused ones too.
    uint64_t bytesRead = 0;
    int reads = 0;
    int readsPastLength = 0;

    // A file stored completely, as one piece at position 0.
    explicit SparseSource(const Bytes& whole) : pieces{{0, whole}}, length(whole.size()) {}
    SparseSource(std::vector<Piece> p, uint64_t l) : pieces(std::move(p)), length(l) {}

    // The reader's callback. It has the form of a plain function, so the object travels through
    // 'context'.
    static bool Read(void* context, uint64_t position, uint32_t size, uint8_t* buffer)
    {
        SparseSource* self = static_cast<SparseSource*>(context);
        ++self->reads;
        // The position is tested first, so the subtraction cannot wrap; adding position and size
        // instead could overflow for positions near 2^64.
        if (position > self->length || size > self->length - position) {
            ++self->readsPastLength;
            return false;
        }
        self->bytesRead += size;
        // Gaps between pieces must read as zeros, so the buffer is cleared first and the pieces
        // are laid over it.
        std::memset(buffer, 0, size);
        for (const Piece& piece : self->pieces) {
            // The part of the piece inside the request. Reading 50 bytes at 100 with a 10-byte
            // piece at 120 gives begin 120 and end 130: ten bytes go to buffer + 20. Without an
            // overlap begin is not below end and nothing is copied.
            uint64_t begin = std::max(position, piece.position);
            uint64_t end = std::min(position + size, piece.position + piece.bytes.size());
            if (begin < end)
                std::memcpy(buffer + (begin - position), piece.bytes.data() + (begin - piece.position), end - begin);
        }
        return true;
    }
    // The result points to this object, which must therefore stay alive and in place while the
    // reader uses it.
    ByteSource Source() { return {Read, this, length}; }
};

std::string Quoted(const uint8_t* text, size_t length)
{
    // The quotes make an empty text visible, and the length is passed because the text need not
    // end in a null.
    return "'" + std::string(reinterpret_cast<const char*>(text), length) + "'";
}

// Receives one audio stream from the reader and appends it to the string in 'context'. The form is
// ordinal, track number, name, language, flags, then rate/channels/bits, as in "1:#1 'English' eng
// default 44100/2/16", with "; " between streams.
void AddStream(void* context, const AudioStreamFacts& f)
{
    std::string& s = *static_cast<std::string*>(context);
    char format[80];
    std::snprintf(format, sizeof format, " %u/%u/%u", f.sampleRate, f.channels, f.bitsPerSample);
    s += (s.empty() ? "" : "; ") + std::to_string(f.ordinal) + ":#" + std::to_string(f.streamNumber) + " " +
         Quoted(f.name, f.nameLength) + " " + std::string(f.language, f.languageLength) +
         (f.isDefault ? " default" : "") + (f.isForced ? " forced" : "") + format;
    // The default flag must count as known even for a track that does not store one, since
    // Matroska defines its value for that case.
    EXPECT_TRUE(f.hasDefaultFlag);
}

// Receives one content tag and appends it as INAM='text', with a space between tags.
void AddTag(void* context, const char id[4], const uint8_t* text, size_t length)
{
    std::string& s = *static_cast<std::string*>(context);
    // The ID is four characters with no null behind them, so its length has to be given.
    s += (s.empty() ? "" : " ") + std::string(id, 4) + "=" + Quoted(text, length);
}

// "refused", or the audio streams, then " | " and the content tags.
std::string ReadAll(SparseSource& file)
{
    MatroskaHeaderRead reader;
    bool read = reader.Read(file.Source());
    // Checked for every file in these tests: however broken the sizes in it are, the reader may
    // not ask for bytes past the end.
    EXPECT_EQ(0, file.readsPastLength);
    std::string streams, tags;
    int32_t count = reader.ReportAudioStreams(AddStream, &streams);
    reader.ReportContentTags(AddTag, &tags);
    // Without a callback the streams are only counted, and that count has to agree with the one
    // returned while reporting.
    EXPECT_EQ(count, reader.ReportAudioStreams(nullptr, nullptr));
    // A refused file must leave nothing behind in the reader, neither streams nor tags from the
    // part that was understood.
    if (!read) {
        EXPECT_EQ("", streams + tags);
        EXPECT_EQ(0, count);
        return "refused";
    }
    return streams + " | " + tags;
}

std::string ReadAll(const Bytes& whole)
{
    // A named object is needed, because the other overload takes a reference and the reader keeps
    // a pointer to it during the read.
    SparseSource file(whole);
    return ReadAll(file);
}

// A whole file: the EBML header with the given DocType, then a Segment of known size around the
// children.
Bytes File(const std::vector<Bytes>& children, const std::string& docType = "matroska")
{
    return Cat({Header(docType), Segment(children)});
}

Bytes Tracks(std::initializer_list<Bytes> entries) { return Master(kTracks, entries); }
// The smallest Tracks that gives a useful answer; its report is kOneTrack.
Bytes OneTrack() { return Tracks({AudioTrack(1, {AudioFormat(44100, 2, 16)})}); }
Bytes Tags(std::initializer_list<Bytes> tags) { return Master(kTags, tags); }
// A Tag without Targets, which applies to the file as a whole.
Bytes WholeFileTag(std::initializer_list<Bytes> simpleTags) { return Master(kTag, simpleTags); }
Bytes Targets(std::initializer_list<Bytes> fields) { return Master(kTargets, fields); }
// 'bytes' is the length of the content; the element is longer by its ID and size.
Bytes Void(size_t bytes) { return Element(kVoid, Bytes(bytes, 0)); }
// The four bytes are fixed and not computed from the data around them. Files with this element are
// expected to be read, so the checksum takes no part in the result.
Bytes Crc() { return Element(kCrc32, {0x12, 0x34, 0x56, 0x78}); }
Bytes Cluster(size_t bytes) { return Element(kCluster, Bytes(bytes, 0xA3)); }
Bytes Info(const std::string& title) { return Master(kInfo, {Unsigned(0x2AD7B1, 1000000), Text(kTitle, title)}); }

// The Segment's children with a SeekHead first whose entries point at the
// children given by index (in the list without the SeekHead).
std::vector<Bytes> WithSeekHead(std::vector<Bytes> children, const std::vector<std::pair<uint32_t, size_t>>& entries)
{
    // Builds the SeekHead from the children's offsets. With an empty list each entry points at 0,
    // which serves to learn the element's size before the offsets are known.
    auto build = [&](const std::vector<uint64_t>& at) {
        Bytes seeks;
        for (size_t i = 0; i < entries.size(); ++i) {
            Bytes seek = Seek(entries[i].first, at.empty() ? 0 : at[entries[i].second]);
            seeks.insert(seeks.end(), seek.begin(), seek.end());
        }
        return Element(kSeekHead, seeks);
    };
    std::vector<Bytes> all = children;
    // The offsets depend on the SeekHead's own size, so one with zeros stands in its place while
    // they are measured.
    all.insert(all.begin(), build({}));
    std::vector<uint64_t> offsets = Offsets(all);
    // Drops the SeekHead's own offset so that the caller's indexes fit again: for {SeekHead, A, B}
    // the list 0, s, s+a becomes s, s+a, and index 0 is A.
    offsets.erase(offsets.begin());
    // The replacement must have the size of the first one, or the offsets just measured would be
    // wrong.
    all[0] = build(offsets);
    return all;
}

// What OneTrack() reads as. It stores no name, language or default flag, so "eng" and "default"
// are Matroska's own defaults.
const char kOneTrack[] = "1:#1 '' eng default 44100/2/16";

// ---- Files built for the edges ----

TEST(MatroskaHeaderRead, TrackEntriesAndTheirDefaults)
{
    // The Tracks element to read and the expected report of its streams, written without the " | "
    // when there are no tags.
    struct Case {
        const char* what;
        Bytes tracks;
        const char* expected;
    };
    // Ordinals count audio tracks alone: with audio in tracks 2 and 5 the report is 1:#2 and 2:#5.
    // A rate is rounded, 44099.6 to 44100; a negative, huge or NaN rate becomes 0, while a
    // three-byte float is not a float and leaves the default 8000. A value too large for 16 bits,
    // as 70000 channels, becomes 0, but an integer of nine bytes is skipped as if it were absent.
    const Case cases[] = {
        {"nothing but number and type: Matroska's defaults", Tracks({AudioTrack(7)}), "1:#7 '' eng default 8000/1/0"},
        {"names and languages",
         Tracks({AudioTrack(1, {Text(kName, "English"), Text(kLanguage, "eng")}),
                 AudioTrack(2, {Text(kName, "Fran\xc3\xa7" "ais"), Text(kLanguage, "fra")})}),
         "1:#1 'English' eng default 8000/1/0; 2:#2 'Fran\xc3\xa7" "ais' fra default 8000/1/0"},
        {"LanguageBCP47 replaces Language, before or after it",
         Tracks({AudioTrack(1, {Text(kLanguage, "fra"), Text(kLanguageBcp47, "fr-CA")}),
                 AudioTrack(2, {Text(kLanguageBcp47, "de-CH"), Text(kLanguage, "ger")}),
                 AudioTrack(3, {Text(kLanguageBcp47, "pt-BR")})}),
         "1:#1 '' fr-CA default 8000/1/0; 2:#2 '' de-CH default 8000/1/0; 3:#3 '' pt-BR default 8000/1/0"},
        {"an empty Language is the default, an empty LanguageBCP47 is absent",
         Tracks({AudioTrack(1, {Text(kLanguage, "")}), AudioTrack(2, {Text(kLanguage, "ita"), Text(kLanguageBcp47, "")})}),
         "1:#1 '' eng default 8000/1/0; 2:#2 '' ita default 8000/1/0"},
        {"texts end at their padding nulls",
         Tracks({AudioTrack(1, {Element(kName, {'A', 'b', 0, 0}), Element(kLanguage, {'s', 'p', 'a', 0})})}),
         "1:#1 'Ab' spa default 8000/1/0"},
        {"flags",
         Tracks({AudioTrack(1, {Unsigned(kFlagDefault, 0)}), AudioTrack(2, {Unsigned(kFlagForced, 1)}),
                 AudioTrack(3, {Unsigned(kFlagDefault, 0), Unsigned(kFlagForced, 1)}),
                 AudioTrack(4, {Element(kFlagDefault, {})})}),
         "1:#1 '' eng 8000/1/0; 2:#2 '' eng default forced 8000/1/0; 3:#3 '' eng forced 8000/1/0; "
         "4:#4 '' eng default 8000/1/0"},
        {"video and subtitles are not counted",
         Tracks({Master(kTrackEntry, {Unsigned(kTrackNumber, 1), Unsigned(kTrackType, 1), Text(kName, "Picture")}),
                 AudioTrack(2, {Text(kName, "Sound")}),
                 Master(kTrackEntry, {Unsigned(kTrackNumber, 3), Unsigned(kTrackType, 0x11)}),
                 Master(kTrackEntry, {Unsigned(kTrackNumber, 4)}), AudioTrack(5)}),
         "1:#2 'Sound' eng default 8000/1/0; 2:#5 '' eng default 8000/1/0"},
        {"rates as four- and eight-byte floats, rounded",
         Tracks({AudioTrack(1, {Master(kAudio, {Float4(kSamplingFrequency, 22050.0f)})}),
                 AudioTrack(2, {Master(kAudio, {Float8(kSamplingFrequency, 44099.6)})})}),
         "1:#1 '' eng default 22050/1/0; 2:#2 '' eng default 44100/1/0"},
        {"rates that are no rate",
         Tracks({AudioTrack(1, {Master(kAudio, {Float8(kSamplingFrequency, -48000)})}),
                 AudioTrack(2, {Master(kAudio, {Float8(kSamplingFrequency, 1e300)})}),
                 AudioTrack(3, {Master(kAudio, {Element(kSamplingFrequency, {0x7F, 0xF8, 0, 0, 0, 0, 0, 0})})}),
                 AudioTrack(4, {Master(kAudio, {Element(kSamplingFrequency, {0x46, 0x2C, 0x44})})})}),
         "1:#1 '' eng default 0/1/0; 2:#2 '' eng default 0/1/0; 3:#3 '' eng default 0/1/0; "
         "4:#4 '' eng default 8000/1/0"},
        {"channels and depth past 16 bits are unknown, integers past 8 bytes left out",
         Tracks({AudioTrack(1, {Master(kAudio, {Unsigned(kChannels, 70000), Unsigned(kBitDepth, 1u << 20)})}),
                 AudioTrack(2, {Master(kAudio, {Element(kChannels, Bytes(9, 1))}), Element(kTrackType, Bytes(9, 0))})}),
         "1:#1 '' eng default 8000/0/0; 2:#2 '' eng default 8000/1/0"},
        {"the first of each element counts",
         Tracks({AudioTrack(1, {Text(kName, "First"), Text(kName, "Second"), Unsigned(kTrackNumber, 9),
                                AudioFormat(48000, 2, 24), AudioFormat(8000, 1, 8)})}),
         "1:#1 'First' eng default 48000/2/24"},
        {"Void and CRC-32 elements anywhere",
         Master(kTracks, {Crc(), Void(3), Master(kTrackEntry, {Crc(), Unsigned(kTrackNumber, 1), Void(0),
                                                               Unsigned(kTrackType, 2),
                                                               Master(kAudio, {Crc(), Float4(kSamplingFrequency, 32000)})}),
                          Void(100)}),
         "1:#1 '' eng default 32000/1/0"},
        {"no audio at all", Tracks({}), " | "},
    };
    for (int width : {0, 8}) {
        // SizeWidth() gives access to one setting shared by the builders, so it affects what is
        // built after this line.
        SizeWidth() = width;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (width ? ", sizes in 8 bytes" : ""));
            std::string expected = c.expected;
            // A case without tags leaves the separator out; the case without audio spells it out
            // because its whole result is " | ".
            if (expected.find(" | ") == std::string::npos)
                expected += " | ";
            EXPECT_EQ(expected, ReadAll(File({c.tracks})));
        }
    }
    // Put back for the tests that run later in the same process.
    SizeWidth() = 0;
}

TEST(MatroskaHeaderRead, TheFilesOwnContentTags)
{
    // The Segment's children, which always include OneTrack(), and the expected tags alone.
    struct Case {
        const char* what;
        std::vector<Bytes> children;
        const char* expected;
    };
    // Both fields are present here but narrow nothing: 50 is the level of the whole film, and a
    // track UID of 0 names no particular track.
    const Bytes wholeTypeNoUid = Targets({Unsigned(kTargetTypeValue, 50), Unsigned(kTagTrackUid, 0)});
    // The rank of a name decides before its place in the file: a COMMENT in the second Tag beats
    // the COMMENTS in the first. Among equal names the first one with text wins, so after an empty
    // title "One" is taken and "Two" ignored. ENCODER and DURATION have no counterpart and are
    // dropped. A broken Tags or Info costs its own texts, also those that came before the break,
    // but never the tracks.
    const Case cases[] = {
        {"a Tag without Targets",
         {OneTrack(), Tags({WholeFileTag({SimpleTag("TITLE", "T"), SimpleTag("ARTIST", "A"),
                                          SimpleTag("COPYRIGHT", "C"), SimpleTag("COMMENT", "Cm")})})},
         "INAM='T' IART='A' ICOP='C' ICMT='Cm'"},
        {"the other mapped names",
         {OneTrack(), Tags({WholeFileTag({SimpleTag("LAW_RATING", "PG"), SimpleTag("URL", "http://x/"),
                                          SimpleTag("SUMMARY", "Short"), SimpleTag("ENCODER", "Lavf"),
                                          SimpleTag("DURATION", "00:00:04")})})},
         "IRTD='PG' IMIU='http://x/' IMIT='Short'"},
        {"COMMENT before COMMENTS before DESCRIPTION, SYNOPSIS before SUMMARY, in any order",
         {OneTrack(), Tags({WholeFileTag({SimpleTag("DESCRIPTION", "D"), SimpleTag("COMMENTS", "Cs"),
                                          SimpleTag("SUMMARY", "Su"), SimpleTag("SYNOPSIS", "Sy")}),
                            WholeFileTag({SimpleTag("COMMENT", "C")})})},
         "ICMT='C' IMIT='Sy'"},
        {"DESCRIPTION alone", {OneTrack(), Tags({WholeFileTag({SimpleTag("DESCRIPTION", "D")})})}, "ICMT='D'"},
        {"the first of a name wins, empty texts do not count, names in any case",
         {OneTrack(), Tags({WholeFileTag({SimpleTag("title", ""), SimpleTag("Title", "One"), SimpleTag("TITLE", "Two")})})},
         "INAM='One'"},
        {"type 50 and UID 0 are the whole file",
         {OneTrack(), Tags({Master(kTag, {wholeTypeNoUid, SimpleTag("TITLE", "Whole")})})}, "INAM='Whole'"},
        {"empty Targets are the whole file",
         {OneTrack(), Tags({Master(kTag, {Targets({}), SimpleTag("ARTIST", "Everyone")})})}, "IART='Everyone'"},
        {"tags of a track, an edition, a chapter, an attachment or another level are not",
         {OneTrack(),
          Tags({Master(kTag, {Targets({Unsigned(kTagTrackUid, 77)}), SimpleTag("TITLE", "Track")}),
                Master(kTag, {Targets({Unsigned(kTagEditionUid, 1)}), SimpleTag("TITLE", "Edition")}),
                Master(kTag, {Targets({Unsigned(kTagChapterUid, 1)}), SimpleTag("TITLE", "Chapter")}),
                Master(kTag, {Targets({Unsigned(kTagAttachmentUid, 1)}), SimpleTag("TITLE", "Attachment")}),
                Master(kTag, {Targets({Unsigned(kTargetTypeValue, 30)}), SimpleTag("TITLE", "Song")}),
                Master(kTag, {Targets({Unsigned(kTargetTypeValue, 70)}), SimpleTag("TITLE", "Collection")}),
                Master(kTag, {Targets({Unsigned(kTargetTypeValue, 50)}), SimpleTag("ARTIST", "Film")})})},
         "IART='Film'"},
        {"the Info's Title when there is no TITLE", {Info("Info title"), OneTrack()}, "INAM='Info title'"},
        {"TITLE before the Info's Title",
         {Info("Info title"), OneTrack(), Tags({WholeFileTag({SimpleTag("TITLE", "Tag title")})})},
         "INAM='Tag title'"},
        {"nested SimpleTags are the parent's, TagBinary is no text",
         {OneTrack(),
          Tags({WholeFileTag({Master(kSimpleTag, {Text(kTagName, "ARTIST"), Text(kTagString, "Band"),
                                                  SimpleTag("TITLE", "Not the film's")}),
                              Master(kSimpleTag, {Text(kTagName, "COPYRIGHT"), Element(0x4485, {1, 2, 3})})})})},
         "IART='Band'"},
        {"a broken Tags loses the tags, not the tracks",
         {Info("Kept"), OneTrack(), Element(kTags, Cat({Id(kTag), Size(1000), SimpleTag("TITLE", "Lost")}))},
         "INAM='Kept'"},
        {"a broken Info loses its title",
         {Element(kInfo, Cat({Text(kTitle, "Lost"), Id(0x4D80), Size(50)})), OneTrack()}, ""},
        {"only the first Tags",
         {OneTrack(), Tags({WholeFileTag({SimpleTag("TITLE", "First")})}),
          Tags({WholeFileTag({SimpleTag("ARTIST", "Second")})})},
         "INAM='First'"},
    };
    for (int width : {0, 8}) {
        SizeWidth() = width;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (width ? ", sizes in 8 bytes" : ""));
            // The tracks are compared too, so a fault in the tags cannot quietly change or lose
            // the streams.
            EXPECT_EQ(std::string(kOneTrack) + " | " + c.expected, ReadAll(File(c.children)));
        }
    }
    SizeWidth() = 0;
}

TEST(MatroskaHeaderRead, FindsTheHeadersByTheScanAndBySeekHeads)
{
    const Bytes tags = Tags({WholeFileTag({SimpleTag("TITLE", "Found")})});
    // Expected wherever both Tracks and Tags are reached; a result that ends after the " | " means
    // that the Tags were not found.
    const std::string found = std::string(kOneTrack) + " | INAM='Found'";
    struct Case {
        const char* what;
        Bytes file;
        std::string expected;
    };
    // Nothing says where the Cluster at index 0 ends, so the Tracks at index 1 and the Tags at
    // index 2 can be reached through a SeekHead alone.
    std::vector<Bytes> afterUnknownCluster = {UnknownSize(kCluster, Bytes(100, 0)), OneTrack(), tags};
    // Children whose SeekHeads point by index: built twice, the second time
    // with the offsets of the first (an entry's size does not depend on them).
    auto pointing = [](std::vector<Bytes> children, const std::vector<std::vector<std::pair<uint32_t, size_t>>>& heads) {
        // The first pass swaps the small placeholders for real SeekHeads, which moves the children
        // behind them. The second pass measures again, now with the final sizes, and writes the
        // right offsets.
        for (int pass = 0; pass < 2; ++pass) {
            // Taken once at the start of a pass, so all SeekHeads of that pass use the same set of
            // offsets.
            std::vector<uint64_t> at = Offsets(children);
            for (size_t h = 0; h < heads.size(); ++h) {
                // An empty list marks a child that is no SeekHead and stays as it is.
                if (heads[h].empty())
                    continue;
                Bytes seeks;
                for (const auto& entry : heads[h]) {
                    Bytes seek = Seek(entry.first, at[entry.second]);
                    seeks.insert(seeks.end(), seek.begin(), seek.end());
                }
                children[h] = Element(kSeekHead, seeks);
            }
        }
        return children;
    };
    // Placed between a SeekHead and its targets, it stops the scan, so that a success can only
    // come from following the entries.
    const Bytes unknownCluster = UnknownSize(kCluster, Bytes(10, 0));
    // SeekHead 0 points at itself and at SeekHead 1 behind a Cluster of
    // unknown size, which points back at both and at the Tracks and Tags.
    std::vector<Bytes> loop = pointing({Void(1), unknownCluster, Void(1), OneTrack(), tags},
                                       {{{kSeekHead, 0}, {kSeekHead, 2}, {kCluster, 1}},
                                        {},
                                        {{kSeekHead, 0}, {kSeekHead, 2}, {kTracks, 3}, {kTags, 4}}});
    // A chain of SeekHeads, each pointing at the next, the last at the Tracks;
    // only the first lies before the Cluster of unknown size.
    auto chain = [&](size_t heads) {
        // Index 0 is the first SeekHead's placeholder and index 1 the Cluster, so SeekHead i, from
        // 1 on, lies at index i + 1.
        std::vector<Bytes> children = {Void(1), unknownCluster};
        std::vector<std::vector<std::pair<uint32_t, size_t>>> entries = {{}, {}};
        for (size_t i = 1; i < heads; ++i) {
            children.push_back(Void(1));
            entries.push_back({});
        }
        // The Tracks come last, at index heads + 1.
        children.push_back(OneTrack());
        size_t tracks = children.size() - 1;
        // With three SeekHeads the first points at index 2, that one at 3, and the last at the
        // Tracks at 4. With a single SeekHead the first entry points straight at the Tracks.
        entries[0] = {{heads > 1 ? kSeekHead : kTracks, heads > 1 ? 2 : tracks}};
        for (size_t i = 1; i < heads; ++i)
            entries[i + 1] = {{i + 1 < heads ? kSeekHead : kTracks, i + 1 < heads ? i + 2 : tracks}};
        return File(pointing(children, entries));
    };
    // 5000 entries for the Tracks pointing into a Void, before the right one.
    std::vector<std::pair<uint32_t, size_t>> wrong(5000, {kTracks, 1});
    // The right entry is the last of 5001. The file is refused although the entry is there, which
    // shows that the number of entries followed is bounded.
    wrong.push_back({kTracks, 3});
    std::vector<Bytes> manyWrong = pointing({Void(1), Void(100), unknownCluster, OneTrack()}, {wrong});
    // 2^40 is simply far outside the file. The second offset is the largest 64-bit number, which
    // would wrap to a small position if the Segment's start were added without a check.
    const Bytes seekPastTheEnd = Master(kSeekHead, {Seek(kTags, uint64_t(1) << 40), Seek(kInfo, ~uint64_t(0))});

    // Tracks are required: when they are missing, broken or out of reach the file is refused,
    // while lost Tags only leave the part after " | " empty. An entry of a SeekHead counts only if
    // the element with its ID really lies at that position, and a wrong one does not stop a later
    // right one. A SeekHead that leaves the Tags out hides them behind the first Cluster, since
    // the scan goes no further.
    const Case cases[] = {
        {"Tracks and Tags after Clusters of known size", File({Info("I"), Cluster(1000), OneTrack(), Cluster(5), tags}),
         found},
        {"Void, CRC-32 and unknown elements on the way",
         File({Crc(), Void(1000), Element(0x1043A770, Bytes(20, 0)), OneTrack(), Void(2), tags}), found},
        {"a Cluster of unknown size ends the scan", File(afterUnknownCluster), "refused"},
        {"once a SeekHead was read, the scan trusts it past the first Cluster",
         File(WithSeekHead({OneTrack(), Cluster(10), tags}, {{kTracks, 0}})), std::string(kOneTrack) + " | "},
        {"unless a SeekHead tells what lies beyond",
         File(WithSeekHead(afterUnknownCluster, {{kTracks, 1}, {kTags, 2}})), found},
        {"a Segment of unknown size", Cat({Header(), Segment({OneTrack(), Cluster(10), tags}, true)}), found},
        {"a Segment of unknown size with a Cluster of unknown size and a SeekHead",
         Cat({Header(), Segment(WithSeekHead(afterUnknownCluster, {{kTracks, 1}, {kTags, 2}}), true)}), found},
        {"a Segment shorter than the file: what lies beyond is not its",
         Cat({Header(), Segment({Void(3)}), OneTrack()}), "refused"},
        {"a SeekHead entry for an element that is not there",
         File(WithSeekHead(afterUnknownCluster, {{kTracks, 0}, {kTags, 1}, {kTracks, 1}})), std::string(kOneTrack) + " | "},
        {"SeekHead entries past the end", File({seekPastTheEnd, OneTrack()}), std::string(kOneTrack) + " | "},
        {"SeekHeads pointing at each other and themselves", File(loop), found},
        {"a chain of SeekHeads as long as the reader follows", chain(MatroskaHeaderRead::kMaxSeekHeads),
         std::string(kOneTrack) + " | "},
        {"one longer", chain(MatroskaHeaderRead::kMaxSeekHeads + 1), "refused"},
        {"5000 wrong entries before the right one", File(manyWrong), "refused"},
        {"elements before the Segment", Cat({Header(), Void(10), Crc(), Segment({OneTrack()})}),
         std::string(kOneTrack) + " | "},
        {"DocType webm", File({OneTrack()}, "webm"), std::string(kOneTrack) + " | "},
        {"another DocType", File({OneTrack()}, "mkv"), "refused"},
        {"no EBML header", Segment({OneTrack()}), "refused"},
        {"an EBML header of unknown size", Cat({UnknownSize(kEbml, Text(kDocType, "matroska")), Segment({OneTrack()})}),
         "refused"},
        {"an EBML header past the reader's limit",
         Cat({Master(kEbml, {Text(kDocType, "matroska"), Void(MatroskaHeaderRead::kMaxEbmlHeaderBytes)}),
              Segment({OneTrack()})}),
         "refused"},
        {"no Segment", Cat({Header(), OneTrack()}), "refused"},
        {"no Tracks", File({Info("I"), tags}), "refused"},
        {"Tracks of unknown size", File({UnknownSize(kTracks, Cat({AudioTrack(1)}))}), "refused"},
        {"an ID of five bytes before the Tracks", File({Cat({{0x08, 1, 2, 3, 4}, Size(0)}), OneTrack()}), "refused"},
        {"a size of nine bytes before the Tracks", File({Cat({Id(kVoid), {0x00, 0x80}}), OneTrack()}), "refused"},
        {"Tracks past the Segment's end",
         Cat({Header(), Id(kSegment), Size(100), Id(kTracks), Size(200), AudioTrack(1)}), "refused"},
        {"a TrackEntry past its Tracks",
         File({Element(kTracks, Cat({Id(kTrackEntry), Size(50), Unsigned(kTrackType, 2)}))}), "refused"},
        {"an Audio past its TrackEntry",
         File({Tracks({Element(kTrackEntry, Cat({Unsigned(kTrackType, 2), Id(kAudio), Size(9), Unsigned(kChannels, 2)}))})}),
         "refused"},
        {"a TrackType of unknown size", File({Tracks({Element(kTrackEntry, {0x83, 0xFF})})}),
         " | "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case holds a complete file, header included, because several of them damage the
        // header or the Segment itself.
        EXPECT_EQ(c.expected, ReadAll(c.file));
    }
}

// 'core' inside 'levels' elements of the ID, each the only child of the next.
Bytes Nested(uint32_t id, int levels, const Bytes& core)
{
    // The headers are collected from the innermost outwards, since each size must include the
    // headers already made. With a core of 10 bytes and headers of 3 the sizes are 10, 13, 16.
    // Wrapping the core level by level would copy everything again at each of the 100000 levels.
    std::vector<Bytes> headers;
    uint64_t size = core.size();
    for (int i = 0; i < levels; ++i) {
        headers.push_back(Cat({Id(id), Size(size)}));
        size += headers.back().size();
    }
    Bytes all;
    // Written in reverse, so that the outermost header, the last one made, comes first.
    for (auto h = headers.rbegin(); h != headers.rend(); ++h)
        all.insert(all.end(), h->begin(), h->end());
    all.insert(all.end(), core.begin(), core.end());
    return all;
}

TEST(MatroskaHeaderRead, LimitsOnSizesAndCounts)
{
    // 100000 audio tracks fit in the Tracks limit and are all reported.
    Bytes entries;
    for (int i = 0; i < 100000; ++i) {
        // Track numbers start at 1 here, as 0 is what a track without a number reports.
        Bytes e = AudioTrack(static_cast<uint64_t>(i + 1));
        entries.insert(entries.end(), e.begin(), e.end());
    }
    {
        MatroskaHeaderRead reader;
        // The file is kept outside the temporary expression because the reader reads through a
        // pointer to it.
        SparseSource file(File({Element(kTracks, entries)}));
        ASSERT_TRUE(reader.Read(file.Source()));
        // Counted without a callback, to avoid building a text of 100000 streams.
        EXPECT_EQ(100000, reader.ReportAudioStreams(nullptr, nullptr));
    }
    // Past the limits: Tracks refuse the file, Tags are left out.
    Bytes bigTracks = Element(kTracks, Cat({AudioTrack(1), Void(MatroskaHeaderRead::kMaxTracksBytes)}));
    // The Void's content alone is as long as the limit, so together with the track before it the
    // Tracks are certainly past it.
    EXPECT_EQ("refused", ReadAll(File({bigTracks})));
    Bytes bigTags = Tags({WholeFileTag({SimpleTag("TITLE", "Big")}), Void(MatroskaHeaderRead::kMaxTagsBytes)});
    // The same excess in the Tags costs the title only.
    EXPECT_EQ(std::string(kOneTrack) + " | ", ReadAll(File({OneTrack(), bigTags})));
    // The 40 bytes taken off make room for the Tag and for the Void's ID and size, so the total
    // stays within the limit.
    Bytes tagsAtLimit = Tags({WholeFileTag({SimpleTag("TITLE", "Fits")}), Void(MatroskaHeaderRead::kMaxTagsBytes - 40)});
    EXPECT_EQ(std::string(kOneTrack) + " | INAM='Fits'", ReadAll(File({OneTrack(), tagsAtLimit})));

    // Top-level elements: the scan passes over as many as its limit.
    for (int voids : {MatroskaHeaderRead::kMaxTopLevelElements - 1, MatroskaHeaderRead::kMaxTopLevelElements}) {
        SCOPED_TRACE(voids);
        // The Tracks follow as element number voids + 1. With one Void fewer than the limit they
        // are the last element the scan accepts, with as many as the limit they are one too far.
        std::vector<Bytes> children(static_cast<size_t>(voids), Void(1));
        children.push_back(OneTrack());
        EXPECT_EQ(voids < MatroskaHeaderRead::kMaxTopLevelElements ? std::string(kOneTrack) + " | " : "refused",
                  ReadAll(File(children)));
    }

    // Nesting: a SimpleTag nested 100000 deep and masters nested in a
    // TrackEntry are not descended into.
    Bytes deep = Nested(kSimpleTag, 100000, SimpleTag("TITLE", "Deep"));
    // The TrackType at the core must not matter; the entry around it has its own.
    Bytes nested = Nested(kAudio, 100000, Unsigned(kTrackType, 2));
    // The second track stores no number, hence #0, and its Audio holds nothing but another Audio,
    // so rate and channels are the defaults. The outer SimpleTag has neither name nor text of its
    // own, so "Deep" is not reported.
    EXPECT_EQ("1:#1 '' eng default 44100/2/16; 2:#0 '' eng default 8000/1/0 | ",
              ReadAll(File({Tracks({AudioTrack(1, {AudioFormat(44100, 2, 16)}),
                                    Master(kTrackEntry, {Unsigned(kTrackType, 2), nested})}),
                            Tags({WholeFileTag({deep})})})));
}

// A 2 GiB file whose Tracks and Tags lie at its end, behind one Cluster or a
// thousand; the stored bytes are its first and its last few.
struct LargeFile {
    // Empty until the constructor has worked out the layout.
    SparseSource source{{}, 0};
    LargeFile(bool seekHead, int clusters)
    {
        // A lower bound: the Clusters' size is rounded up so that the file never falls short of
        // it. If front and tail took 200 bytes, a thousand Clusters would get 2147484 bytes each,
        // 2147484200 in all against the 2147483648 wanted.
        const uint64_t total = uint64_t(2) << 30;
        const Bytes tracks = OneTrack();
        // Tracks and Tags lie side by side, so the position of the Tags is that of the Tracks plus
        // their size.
        const Bytes tail = Cat({tracks, Tags({WholeFileTag({SimpleTag("TITLE", "At the end")})})});
        const Bytes info = Info("Large");
        const uint64_t count = static_cast<uint64_t>(clusters);
        // The SeekHead's size does not depend on where it points.
        auto head = [&](uint64_t clusterBytes) {
            // Without a SeekHead this gives no bytes, and the sums below work unchanged.
            if (!seekHead)
                return Bytes();
            // The Info follows directly, so its offset within the Segment equals the SeekHead's
            // size, measured on one with zero offsets.
            uint64_t infoAt = Master(kSeekHead, {Seek(kInfo, 0), Seek(kTracks, 0), Seek(kTags, 0)}).size();
            // Offsets count from the start of the Segment's data, so the file's header and the
            // Segment's own 12 bytes are not included.
            uint64_t tracksAt = infoAt + info.size() + clusterBytes * count;
            return Master(kSeekHead,
                          {Seek(kInfo, infoAt), Seek(kTracks, tracksAt), Seek(kTags, tracksAt + tracks.size())});
        };
        // Where the first Cluster begins in the file. The 12 is the Segment's header, a four-byte
        // ID and an eight-byte size; head(0) is called for its length alone.
        const uint64_t front = Header().size() + 12 + head(0).size() + info.size();
        // Each Cluster's header is 12 bytes: a four-byte ID, an eight-byte size.
        const uint64_t clusterBytes = (total - front - tail.size() + count - 1) / count;
        Bytes segmentData = Cat({head(clusterBytes), info});
        // clusterBytes includes each Cluster's header, so nothing has to be added for the headers
        // here.
        uint64_t segmentSize = segmentData.size() + clusterBytes * count + tail.size();
        // The size is forced to eight bytes; a shorter form would move everything behind it away
        // from 'front'.
        std::vector<SparseSource::Piece> pieces = {{0, Cat({Header(), Id(kSegment), Size(segmentSize, 8), segmentData})}};
        uint64_t at = front;
        // Just the headers are stored, and the content reads as zeros. The size written excludes
        // the 12 bytes of the header itself, while the step to the next Cluster includes them.
        for (uint64_t i = 0; i < count; ++i, at += clusterBytes)
            pieces.push_back({at, Cat({Id(kCluster), Size(clusterBytes - 12, 8)})});
        pieces.push_back({at, tail});
        // The length follows from where the tail really ends, which can be a little past 2 GiB
        // because of the rounding.
        source = SparseSource(pieces, at + tail.size());
    }
};

TEST(MatroskaHeaderRead, ReadsLittleOfA2GiBFileWhoseHeadersLieAtItsEnd)
{
    // A null 'expected' means that the file is refused.
    struct Case {
        const char* what;
        bool seekHead;
        int clusters;
        const char* expected;
    };
    // A scan has to visit each Cluster's header, so its reach depends on how many there are and
    // not on their size. The SeekHead leads past a thousand as easily as past one.
    const Case cases[] = {
        {"one Cluster, found by the scan", false, 1, "INAM='At the end'"},
        {"one Cluster, found by the SeekHead", true, 1, "INAM='At the end'"},
        {"a thousand Clusters, found by the SeekHead", true, 1000, "INAM='At the end'"},
        {"a thousand Clusters and no SeekHead: beyond the scan's reach", false, 1000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LargeFile file(c.seekHead, c.clusters);
        // Guards the test's own arithmetic: with a shorter file the cases would no longer test
        // large positions.
        ASSERT_GE(file.source.length, uint64_t(2) << 30);
        std::string result = ReadAll(file.source);
        EXPECT_EQ(c.expected ? std::string(kOneTrack) + " | " + c.expected : "refused", result);
        std::printf("2 GiB file, %s: %llu bytes in %d reads\n", c.what,
                    static_cast<unsigned long long>(file.source.bytesRead), file.source.reads);
        // At most 1 MiB may be read of the 2 GiB, for the refused file too: the reader has to step
        // over the Clusters and not through them.
        EXPECT_LE(file.source.bytesRead, uint64_t(1) << 20);
    }
}

// ---- Files of real muxers ----

std::string RealFilesFolder()
{
    // The folder comes from the environment when it is set; otherwise "build" is taken relative to
    // the working directory.
    const char* build = std::getenv("QX_BUILD");
    return std::string(build ? build : "build") + "/real-muxers";
}

Bytes RealFile(const std::string& name)
{
    // A missing file gives empty Bytes and no error, so each caller has to check for that before
    // it uses them.
    std::ifstream in(RealFilesFolder() + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The order matters: the expected texts of RealMuxersFiles are matched to these names by index.
const char* const kRealFiles[] = {"ffmpeg-audio-three.mka", "ffmpeg-video-three.mkv", "ffmpeg-audio-three.webm",
                                  "gst-matroskamux-three.mka", "gst-matroskamux-live.mka"};

TEST(MatroskaHeaderRead, RealMuxersFiles)
{
    // GStreamer names a track without a title "Audio" and writes no Language
    // for it; it turns language-code "fra" into the bibliographic "fre", and
    // taginject's tags into the track's Name, Language and tags of the track.
    const char* const expected[] = {
        "1:#1 'English' eng 44100/2/16; 2:#2 'Fran\xc3\xa7" "ais' fra default 48000/1/16; "
        "3:#3 'Kommentar' deu 22050/2/16 | "
        "INAM='A Film Nobody Here Made' IART='Debian's ffmpeg' ICOP='Nobody, 2026' ICMT='Three tones'",

        "1:#2 '' und default 44100/2/16; 2:#3 '' fra 48000/1/32; 3:#4 '' und 22050/2/16 | "
        "INAM='A Film Nobody Here Made' ICMT='Three tones and a picture'",

        "1:#1 'English' eng 48000/2/16; 2:#2 'Fran\xc3\xa7" "ais (Canada)' fr-CA 44100/1/32; "
        "3:#3 'Kommentar' ger default forced 24000/2/16 | INAM='A Web Film' IART='Debian's ffmpeg'",

        "1:#1 'English' eng default 44100/2/16; 2:#2 'Fran\xc3\xa7" "ais' fre default 48000/1/16; "
        "3:#3 'Audio' eng default 22050/2/16 | ",

        "1:#1 'English' eng default 44100/2/16; 2:#2 'Fran\xc3\xa7" "ais' fre default 48000/1/16; "
        "3:#3 'Audio' eng default 22050/2/16 | ",
    };
    // The loop runs over the names, so a name added to the list needs its expected text at the
    // same place.
    for (size_t i = 0; i < sizeof kRealFiles / sizeof kRealFiles[0]; ++i) {
        SCOPED_TRACE(kRealFiles[i]);
        Bytes bytes = RealFile(kRealFiles[i]);
        ASSERT_FALSE(bytes.empty()) << "missing: " << RealFilesFolder() << "/" << kRealFiles[i]
                                    << " (tools/real-muxer-files.sh makes it)";
        // The first 64 bytes are enough to recognise these files; the size check before makes sure
        // that there is something to look at.
        EXPECT_TRUE(MatroskaHeaderRead::LooksLikeMatroska(bytes.data(), 64));
        SparseSource file(bytes);
        EXPECT_EQ(expected[i], ReadAll(file));
        std::printf("%s: %llu bytes read of %zu\n", kRealFiles[i], static_cast<unsigned long long>(file.bytesRead),
                    bytes.size());
    }
    Bytes avi = RealFile("ffmpeg-audio-one.avi");
    ASSERT_FALSE(avi.empty());
    // A real file of another format, given completely, so the answer cannot be owed to too few
    // bytes.
    EXPECT_FALSE(MatroskaHeaderRead::LooksLikeMatroska(avi.data(), avi.size()));
    EXPECT_EQ("refused", ReadAll(avi));
}

// The first 'length' bytes of a file, read in place.
struct Prefix {
    // A reference, so that thousands of cuts can be tried without copying the file; the bytes must
    // outlive the Prefix.
    const Bytes& bytes;
    uint64_t length;
    // Remembers a bad request even when the reader copes with the refusal and goes on.
    bool readPastLength = false;

    static bool Read(void* context, uint64_t position, uint32_t size, uint8_t* buffer)
    {
        Prefix* self = static_cast<Prefix*>(context);
        // The bytes past the cut do exist in memory, so without this check a read beyond the end
        // would succeed unnoticed.
        if (position > self->length || size > self->length - position) {
            self->readPastLength = true;
            return false;
        }
        std::memcpy(buffer, self->bytes.data() + position, size);
        return true;
    }
};

std::string StreamsOf(const MatroskaHeaderRead& reader)
{
    std::string streams;
    // Uses the same text form as ReadAll but leaves the tags out, since a cut file may well have
    // lost those.
    reader.ReportAudioStreams(AddStream, &streams);
    return streams;
}

// Cut anywhere, at every length: a cut file is read as far as it goes, never
// past its end; from the cut where its Tracks are whole on, they are the
// whole file's.
TEST(MatroskaHeaderRead, RealFilesCutAnywhere)
{
    for (const char* name : kRealFiles) {
        SCOPED_TRACE(name);
        Bytes bytes = RealFile(name);
        ASSERT_FALSE(bytes.empty());
        // One reader serves the whole file and every cut, so each Read must clear what the one
        // before has found.
        MatroskaHeaderRead reader;
        Prefix whole{bytes, bytes.size()};
        // The answer of the whole file is the measure for the cuts, so there is no point in going
        // on without it.
        ASSERT_TRUE(reader.Read({Prefix::Read, &whole, whole.length}));
        const std::string wholeStreams = StreamsOf(reader);
        uint64_t firstRead = 0;
        // Each length from 0 to one byte less than the file, so every element is cut at each of
        // its bytes.
        for (uint64_t length = 0; length < bytes.size(); ++length) {
            Prefix cut{bytes, length};
            bool read = reader.Read({Prefix::Read, &cut, length});
            ASSERT_FALSE(cut.readPastLength) << "cut at " << length;
            if (read) {
                // Set at the first cut that can be read and kept from then on; 0 means that none
                // was read so far.
                firstRead = firstRead ? firstRead : length;
                ASSERT_EQ(wholeStreams, StreamsOf(reader)) << "cut at " << length;
            } else {
                // More of the file never loses what less of it gave.
                ASSERT_EQ(0u, firstRead) << "cut at " << length;
                // Were streams of an earlier read still there, this count would show them.
                ASSERT_EQ(0, reader.ReportAudioStreams(nullptr, nullptr));
            }
        }
        std::printf("%s: read from a cut at %llu bytes of %zu on\n", name,
                    static_cast<unsigned long long>(firstRead), bytes.size());
        // At least one proper cut must be readable, or the comparison of streams above would never
        // have run.
        EXPECT_GT(firstRead, 0u);
    }
}

TEST(MatroskaHeaderRead, LooksLikeMatroskaFromTheFirstBytes)
{
    Bytes mkv = File({OneTrack()});
    Bytes webm = File({OneTrack()}, "webm");
    EXPECT_TRUE(MatroskaHeaderRead::LooksLikeMatroska(mkv.data(), mkv.size()));
    EXPECT_TRUE(MatroskaHeaderRead::LooksLikeMatroska(webm.data(), webm.size()));
    // The header up to its DocType is enough; less is not.
    size_t docTypeEnd = Header().size() - Unsigned(0x4287, 4).size() - Unsigned(0x4285, 2).size();
    // The length is that of the header without the two number elements that follow the DocType, so
    // the data ends exactly with the "a" of "matroska".
    EXPECT_TRUE(MatroskaHeaderRead::LooksLikeMatroska(mkv.data(), docTypeEnd));
    // One byte less cuts the DocType's last letter, and a text that is not complete must not be
    // accepted.
    EXPECT_FALSE(MatroskaHeaderRead::LooksLikeMatroska(mkv.data(), docTypeEnd - 1));
    // A null pointer is answered with no even when the length claims 100 bytes.
    EXPECT_FALSE(MatroskaHeaderRead::LooksLikeMatroska(nullptr, 100));
    // The DocType must match as a whole; one that merely begins with "matroska" is another format.
    Bytes other = File({OneTrack()}, "matroskax");
    EXPECT_FALSE(MatroskaHeaderRead::LooksLikeMatroska(other.data(), other.size()));
    const uint8_t riff[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '};
    EXPECT_FALSE(MatroskaHeaderRead::LooksLikeMatroska(riff, sizeof riff));
}

}  // namespace
