// The QuickTime/MP4 reader on the files of real muxers (ffmpeg's MOV and MP4
// muxers, GStreamer's qtmux and mp4mux, made at test time by
// tools/real-muxer-files.sh) and on boxes built by hand for the edges: cuts,
// sizes past the end, 64-bit sizes, huge counts, a moov at the end of 2 GiB.
// test-fixture: real-muxer-files
#include "catalogue/parse/QuickTimeHeaderRead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/kit/IsoBoxes.h"

using namespace qxtest::iso;

namespace {

// A file in memory, seen as 'length' bytes long (its size unless cut).
// Every read is counted; one past the length fails the test.
struct MemorySource {
    // Not owned: the bytes must outlive this source.
    const Bytes* bytes;
    // Must not exceed bytes->size(), because Read checks against this length alone before it
    // copies.
    uint64_t length;
    int reads = 0;
    uint64_t bytesRead = 0;
    int readsPastLength = 0;
    uint64_t furthest = 0;  // the end of the furthest read

    explicit MemorySource(const Bytes& b) : bytes(&b), length(b.size()) {}
    MemorySource(const Bytes& b, uint64_t cut) : bytes(&b), length(cut) {}

    static bool Read(void* context, uint64_t position, uint32_t length, uint8_t* buffer)
    {
        MemorySource* self = static_cast<MemorySource*>(context);
        ++self->reads;
        self->bytesRead += length;
        // Recorded before the bounds check, so that a refused read shows in furthest as well.
        if (position + length > self->furthest)
            self->furthest = position + length;
        // The subtraction is reached only when position is within length, so it cannot wrap. With
        // a length of 100, a read of 20 at position 90 fails because 20 is more than the 10 bytes
        // left.
        if (position > self->length || length > self->length - position) {
            ++self->readsPastLength;
            return false;
        }
        std::memcpy(buffer, self->bytes->data() + position, length);
        return true;
    }
    // The result carries this object's address as its context, so the source must stay alive and
    // in place while a reader uses it.
    ByteSource Source() { return {Read, this, length}; }
};

// A file of a length far beyond memory: its head and its tail are held, and
// any read that touches the gap between them counts.
struct SparseSource {
    Bytes head;
    Bytes tail;
    uint64_t length;
    int reads = 0;
    uint64_t bytesRead = 0;
    int readsInTheGap = 0;

    // The tail ends exactly at the end of the file: for a length of 1000 and a tail of 200 bytes
    // it starts at 800. The length must be at least the tail's size, or the result wraps.
    uint64_t TailStart() const { return length - tail.size(); }
    static bool Read(void* context, uint64_t position, uint32_t length, uint8_t* buffer)
    {
        SparseSource* self = static_cast<SparseSource*>(context);
        ++self->reads;
        self->bytesRead += length;
        // A read must lie wholly in the head or wholly in the tail. One that starts in the head
        // and runs over its end falls through to the gap count.
        if (position + length <= self->head.size()) {
            std::memcpy(buffer, self->head.data() + position, length);
            return true;
        }
        // The first condition guards the subtraction in the second, which would wrap for a
        // position before the tail.
        if (position >= self->TailStart() && position - self->TailStart() + length <= self->tail.size()) {
            std::memcpy(buffer, self->tail.data() + (position - self->TailStart()), length);
            return true;
        }
        ++self->readsInTheGap;
        return false;
    }
    ByteSource Source() { return {Read, this, length}; }
};

// The length decides where the text ends, not a terminating zero. A null pointer becomes an empty
// string, so a track without a name prints as ''.
std::string Text(const uint8_t* text, size_t length)
{
    return text ? std::string(reinterpret_cast<const char*>(text), length) : "";
}

// One line per audio track: "1:#1 'English' eng 44100/2/16 tag 1 default".
// The default mark: "default", "alternate" (in a group, not enabled) or none.
std::string Tracks(const QuickTimeHeaderRead& reader)
{
    std::string out;
    // The callback captures nothing; the string being built reaches it through the context
    // pointer, which is &out below.
    reader.ReportAudioStreams(
        [](void* context, const AudioStreamFacts& f) {
            char line[1024];
            std::snprintf(line, sizeof line, "%d:#%llu '%s' %s %u/%u/%u tag %u%s", static_cast<int>(f.ordinal),
                          static_cast<unsigned long long>(f.streamNumber), Text(f.name, f.nameLength).c_str(),
                          f.language ? std::string(f.language, f.languageLength).c_str() : "-",
                          static_cast<unsigned>(f.sampleRate), static_cast<unsigned>(f.channels),
                          static_cast<unsigned>(f.bitsPerSample), static_cast<unsigned>(f.formatTag),
                          f.hasDefaultFlag ? (f.isDefault ? " default" : " alternate") : "");
            std::string& s = *static_cast<std::string*>(context);
            s += (s.empty() ? "" : " | ") + std::string(line);
            // Checked on each stream reported in these tests: languages come as text, so the
            // numeric word stays 0, and no track is marked as forced.
            EXPECT_EQ(0, f.languageWord);
            EXPECT_FALSE(f.isForced);
        },
        &out);
    return out;
}

// Tags in the order in which the reader reports them, as "INAM=Title IART=Artist". The id is taken
// as exactly four bytes.
std::string Tags(const QuickTimeHeaderRead& reader)
{
    std::string out;
    reader.ReportContentTags(
        [](void* context, const char id[4], const uint8_t* text, size_t length) {
            std::string& s = *static_cast<std::string*>(context);
            s += (s.empty() ? "" : " ") + std::string(id, 4) + "=" + Text(text, length);
        },
        &out);
    return out;
}

// The answer of one Read together with its reports as text, so that a whole file can be compared
// with a few strings.
struct Outcome {
    bool read;
    std::string tracks;
    std::string tags;
};

// The reports are asked for even when Read fails: a refused file must give no tracks, no tags and
// a count of 0, so nothing found before the failure may leak out.
Outcome ReadAll(const ByteSource& source)
{
    QuickTimeHeaderRead reader;
    bool read = reader.Read(source);
    Outcome outcome{read, Tracks(reader), Tags(reader)};
    if (!read) {
        EXPECT_EQ("", outcome.tracks);
        EXPECT_EQ("", outcome.tags);
        EXPECT_EQ(0, reader.AudioStreamCount());
    }
    return outcome;
}

// Reads an uncut file and fails the test on any read past its end. The number of read calls goes
// to reads if the caller wants it.
Outcome ReadAll(const Bytes& file, int* reads = nullptr)
{
    MemorySource memory(file);
    Outcome outcome = ReadAll(memory.Source());
    EXPECT_EQ(0, memory.readsPastLength);
    if (reads)
        *reads = memory.reads;
    return outcome;
}

Bytes Moov(const Bytes& children) { return Box("moov", children); }
// ftyp first, then moov as the last box, so a moov built with a wrong size shows at the end of the
// file.
Bytes File(const Bytes& children) { return Cat({Ftyp(), Moov(children)}); }
Bytes Udta(const Bytes& children) { return Box("udta", children); }

// A file of ftyp and a moov of these children, which must be read.
Outcome ReadMovie(const Bytes& moovChildren)
{
    Outcome outcome = ReadAll(File(moovChildren));
    EXPECT_TRUE(outcome.read);
    return outcome;
}

// The report of SoundTrak(1, "eng"), and of other single tracks with the same facts: track number
// 1, no name, and neither the default nor the alternate mark.
const char kOneTrack[] = "1:#1 '' eng 48000/2/16 tag 1";

// ---- Files of real muxers ----

std::string RealFilesFolder()
{
    // Without QX_BUILD the folder is "build" relative to the working directory, so the tests must
    // then be started from the folder that holds it.
    const char* build = std::getenv("QX_BUILD");
    return std::string(build ? build : "build") + "/real-muxers";
}

Bytes RealFile(const char* name)
{
    // A file that cannot be opened gives empty Bytes. The tests assert on that, so a missing
    // fixture is reported by its name instead of as a parse failure.
    std::ifstream in(RealFilesFolder() + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the top-level box of a type begins and ends in a file; {0, 0} if none.
struct Span {
    // end is one past the last byte. It is 0 only when nothing was found, which is why the tests
    // compare end, and not begin, with 0: a box may well begin at 0.
    uint64_t begin = 0, end = 0;
};
// Walks the top-level boxes independently of the reader under test, so that the positions the
// tests compare with do not come from the code they check. The first box of the type wins.
Span TopLevelBox(const Bytes& file, const char* type)
{
    uint64_t at = 0;
    while (at + 8 <= file.size()) {
        // Sizes are big-endian. Only the top byte is widened first, because shifting it by 24 as
        // an int could overflow; the other three stay in range.
        uint64_t size = uint64_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        // A size of 1 means that the real size follows the type in eight bytes. The loop starts
        // from that 1 without clearing it: eight shifts of 8 bits push it out of the 64-bit value,
        // leaving just the bytes read.
        if (size == 1)
            for (int i = 0; i < 8; ++i)
                size = size << 8 | file[at + 8 + i];
        // A size of 0 means that the box runs to the end of the file, so nothing can follow it.
        if (size == 0)
            size = file.size() - at;
        if (std::memcmp(&file[at + 4], type, 4) == 0)
            return {at, at + size};
        // A box cannot be smaller than its 8-byte header; stopping here keeps the walk from going
        // on from a position inside that header.
        if (size < 8)
            break;
        at += size;
    }
    return {};
}

// What the ffmpeg files must give, whichever muxer and layout wrote them. The GStreamer files are
// expected to give no tags.
const char kFfmpegTags[] =
    "INAM=A Film Nobody Here Made IART=Debian's ffmpeg ICOP=Nobody, 2026 ICMT=Three tones";

// Each file is checked as a fixture first, then read whole with its report and its cost compared,
// and then read again at many shorter lengths to find the exact point from which it can be read.
TEST(QuickTimeHeaderRead, RealMuxersFiles)
{
    struct Case {
        const char* file;
        bool moovFirst;
        // Text as Tracks prints it. The literals are split after \xa7 because the "a" that follows
        // would otherwise be taken as another digit of the escape. PCM tracks show 16 bits and tag
        // 1, AAC tracks 0 bits and tag 0.
        const char* tracks;
        const char* tags;
    };
    // ffmpeg puts every audio track in one alternate group and enables the
    // first; GStreamer enables all and groups none. ffmpeg's MOV muxer writes
    // Macintosh language codes (0 English, 1 French, 2 German), its MP4 muxer
    // and GStreamer packed ISO codes.
    const Case cases[] = {
        {"ffmpeg-pcm-three.mov", false,
         "1:#1 'English' eng 44100/2/16 tag 1 default | 2:#2 'Fran\xc3\xa7" "ais' fra 48000/1/16 tag 1 alternate | "
         "3:#3 'Kommentar' deu 22050/2/16 tag 1 alternate",
         kFfmpegTags},
        {"ffmpeg-aac-three-faststart.mov", true,
         "1:#1 'English' eng 44100/2/0 tag 0 default | 2:#2 'Fran\xc3\xa7" "ais' fra 48000/1/0 tag 0 alternate | "
         "3:#3 'Kommentar' deu 22050/2/0 tag 0 alternate",
         kFfmpegTags},
        {"ffmpeg-aac-three.mp4", false,
         "1:#1 'English' eng 44100/2/0 tag 0 default | 2:#2 'Fran\xc3\xa7" "ais' fra 48000/1/0 tag 0 alternate | "
         "3:#3 'Kommentar' deu 22050/2/0 tag 0 alternate",
         kFfmpegTags},
        {"ffmpeg-aac-three-fragmented.mp4", true,
         "1:#1 'English' eng 44100/2/0 tag 0 default | 2:#2 'Fran\xc3\xa7" "ais' fra 48000/1/0 tag 0 alternate | "
         "3:#3 'Kommentar' deu 22050/2/0 tag 0 alternate",
         kFfmpegTags},
        {"ffmpeg-aac-three-keys.mov", false,
         "1:#1 'English' eng 44100/2/0 tag 0 default | 2:#2 'Fran\xc3\xa7" "ais' fra 48000/1/0 tag 0 alternate | "
         "3:#3 'Kommentar' deu 22050/2/0 tag 0 alternate",
         kFfmpegTags},
        {"gst-qtmux-three.mov", false,
         "1:#1 'English' eng 44100/2/16 tag 1 | 2:#2 'Fran\xc3\xa7" "ais' fra 48000/1/16 tag 1 | "
         "3:#3 'Kommentar' deu 22050/2/16 tag 1",
         ""},
        {"gst-mp4mux-three.mp4", false,
         "1:#1 'English' eng 44100/2/0 tag 0 | 2:#2 'Fran\xc3\xa7" "ais' fra 48000/1/0 tag 0 | "
         "3:#3 'Kommentar' deu 22050/2/0 tag 0",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes file = RealFile(c.file);
        ASSERT_FALSE(file.empty()) << "missing: " << RealFilesFolder() << "/" << c.file
                                   << " (tools/real-muxer-files.sh makes it)";
        EXPECT_TRUE(QuickTimeHeaderRead::LooksLikeQuickTime(file.data(), file.size()));
        Span moov = TopLevelBox(file, "moov");
        Span mdat = TopLevelBox(file, "mdat");
        ASSERT_NE(0u, moov.end);
        ASSERT_NE(0u, mdat.end);
        // Confirms that the muxer laid the file out as the case intends; with the boxes in the
        // other order the case would exercise a different path and still seem to pass.
        EXPECT_EQ(c.moovFirst, moov.begin < mdat.begin);

        MemorySource memory(file);
        Outcome whole = ReadAll(memory.Source());
        EXPECT_TRUE(whole.read);
        EXPECT_EQ(c.tracks, whole.tracks);
        EXPECT_EQ(c.tags, whole.tags);
        // Headers and the few boxes that tell, never the samples nor their tables.
        std::printf("%s: moov %llu bytes, %d reads of %llu bytes\n", c.file,
                    static_cast<unsigned long long>(moov.end - moov.begin), memory.reads,
                    static_cast<unsigned long long>(memory.bytesRead));
        // The limit is the same for each file, however large its moov is, so reading a moov whole
        // would fail here once it passes 4 KiB.
        EXPECT_LT(memory.bytesRead, 4096u);
        EXPECT_EQ(0, memory.readsPastLength);

        // Cut anywhere: cut before the end of moov the file is refused, from
        // there on read whole; never a read past the cut.
        for (uint64_t cut = 0; cut <= file.size(); ++cut) {
            // Jumps over the middle of a file whose moov comes late. With moov at 100000, cut 4097
            // becomes 95904; the next cut, 95905, no longer meets the condition, since 95905 +
            // 4096 is not below 100000. From there each length is tried in turn.
            if (cut > 4096 && cut + 4096 < moov.begin)
                cut = moov.begin - 4096;  // cuts in the media data alike: the head and tail are what count
            MemorySource prefix(file, cut);
            QuickTimeHeaderRead reader;
            bool read = reader.Read(prefix.Source());
            ASSERT_EQ(0, prefix.readsPastLength) << "cut at " << cut;
            // Exact in both directions: one byte short of the end of moov must be refused, and
            // with the last byte there the file must be read, even if media data after it is
            // missing. ASSERT stops at the first wrong cut instead of reporting thousands.
            ASSERT_EQ(cut >= moov.end, read) << "cut at " << cut;
            // The report is compared once, at the shortest length that can be read; longer cuts
            // check the answer alone.
            if (read && cut == moov.end) {
                EXPECT_EQ(c.tracks, Tracks(reader));
            }
        }
    }
}

// The figure's case, read rather than timed: a film of 2 GiB whose moov lies
// after its media data, its sample tables grown as long as such a film's.
// Only the box headers on the way and the boxes that tell are read.
TEST(QuickTimeHeaderRead, MoovAtTheEndOf2GiBReadsNoMediaDataNorSampleTables)
{
    Bytes real = RealFile("ffmpeg-pcm-three.mov");
    ASSERT_FALSE(real.empty()) << "missing ffmpeg-pcm-three.mov (tools/real-muxer-files.sh makes it)";
    Span moov = TopLevelBox(real, "moov");
    ASSERT_NE(0u, moov.end);
    Bytes realMoov(real.begin() + static_cast<long>(moov.begin), real.begin() + static_cast<long>(moov.end));
    // The unchanged ffmpeg file gives the reference: the large film must report the same tracks
    // and tags, plus the one track added below.
    Outcome expected = ReadAll(real);

    // A sample size table of 4 MiB in each track's stbl, as 2 GiB of small
    // samples need; its bytes lie in the gap of the source.
    const uint64_t kTable = 4u << 20;
    // Just above 2^31, so positions near the end do not fit a signed 32-bit number.
    const uint64_t kLength = (2ull << 30) + 12345;
    SparseSource source;
    source.length = kLength;
    // Only ftyp for now. The mdat header is added further down, because its size depends on where
    // the moov starts.
    source.head = Cat({Ftyp("qt  ")});
    // The moov: ffmpeg's, and after it a trak of our own holding the table
    // (its data unreadable); the moov's size covers both.
    Bytes ownTrakHead;
    {
        // Track number 9 comes after three ffmpeg tracks, so the report must keep the two apart:
        // "4:#9" is the fourth audio track with number 9.
        Bytes tkhd = Tkhd(9, 3, 0);
        Bytes mdia = Box("mdia", Cat({Mdhd(PackedLanguage("ita")), Hdlr("soun", "Italiano")}));
        Bytes stsd = Stsd(SoundEntry("twos", 32000, 1, 8));
        // stbl: stsd, then a stsz whose 4 MiB of entries are never read.
        Bytes stszHead;
        // The size covers the 8-byte header and the table, though the table's bytes are not added
        // here. Box cannot be used for this, as it takes the contents themselves.
        Put32(stszHead, static_cast<uint32_t>(8 + kTable));
        PutText(stszHead, "stsz");
        // Sizes are worked out from the inside outwards, each adding 8 bytes for its own header.
        // The second 8 here is the header of stsz, whose table follows it.
        uint64_t stblBytes = 8 + stsd.size() + 8 + kTable;
        uint64_t minfBytes = 8 + stblBytes;
        // No 8 is added, because mdia was made by Box and its size already includes a header. The
        // trak below has none yet and so adds one.
        uint64_t mdiaBytes = mdia.size() + minfBytes;
        uint64_t trakBytes = 8 + tkhd.size() + mdiaBytes;
        Bytes head;
        // From here on the headers are written by hand, with sizes that claim 4 MiB more than this
        // buffer holds. The table must therefore come right after these bytes, and nothing may be
        // put after stszHead.
        Put32(head, static_cast<uint32_t>(trakBytes));
        PutText(head, "trak");
        head.insert(head.end(), tkhd.begin(), tkhd.end());
        Put32(head, static_cast<uint32_t>(mdiaBytes));
        PutText(head, "mdia");
        // Skips the 8-byte header that Box made: the one just written replaces it, with a size
        // that also covers minf.
        head.insert(head.end(), mdia.begin() + 8, mdia.end());
        Put32(head, static_cast<uint32_t>(minfBytes));
        PutText(head, "minf");
        Put32(head, static_cast<uint32_t>(stblBytes));
        PutText(head, "stbl");
        head.insert(head.end(), stsd.begin(), stsd.end());
        head.insert(head.end(), stszHead.begin(), stszHead.end());
        ownTrakHead = head;
        // realMoov still counts its old header, which the new one replaces, so no 8 is added. Were
        // the sum wrong, the new trak would end before or after its moov.
        uint64_t moovBytes = realMoov.size() + trakBytes;
        // The tail: moov header, ffmpeg's tracks and tags, our trak up to its table.
        Bytes moovHeader;
        Put32(moovHeader, static_cast<uint32_t>(moovBytes));
        PutText(moovHeader, "moov");
        Bytes tail = Cat({moovHeader, Bytes(realMoov.begin() + 8, realMoov.end()), ownTrakHead});
        // Everything after the table is the end of the file.
        uint64_t moovStart = kLength - moovBytes;
        Bytes mdatHeader;
        Put32(mdatHeader, 1);
        PutText(mdatHeader, "mdat");
        // The 32-bit size of 1 announces this 64-bit one. The mdat starts where ftyp ends and runs
        // up to the moov, so its size is moovStart less the head as it is now; this must be
        // computed before the header is appended to the head.
        Put64(mdatHeader, moovStart - source.head.size());
        source.head = Cat({source.head, mdatHeader});
        // The tail held is the moov up to the table; the table runs to the end.
        source.tail = tail;
        // The table becomes 4 MiB of zeros at the very end of the file. With it the tail is
        // exactly moovBytes long, which the assertion below confirms: the held tail must begin
        // where the moov does.
        source.tail.resize(tail.size() + kTable, 0);
        ASSERT_EQ(moovStart, source.TailStart());
    }
    // Reads of the table are reads of the tail's last kTable bytes: fail them.
    struct Guard {
        // Sits in front of the sparse source and counts the reads that reach into the table. Such
        // a read still succeeds, since the tail holds those bytes; it is the count, compared with
        // 0 at the end, that fails the test.
        SparseSource* sparse;
        uint64_t tableStart;
        int tableReads = 0;
        static bool Read(void* context, uint64_t position, uint32_t length, uint8_t* buffer)
        {
            Guard* self = static_cast<Guard*>(context);
            // The end of the read decides, so one that starts before the table and runs into it
            // counts too. A 16-byte read at the header of stsz ends 8 bytes into the table,
            // exactly at tableStart, and is let through.
            if (position + length > self->tableStart)
                ++self->tableReads;
            return SparseSource::Read(self->sparse, position, length, buffer);
        }
    } guard{&source, kLength - kTable + 8};  // the header read of stsz may take 16 bytes
    ByteSource guarded{Guard::Read, &guard, kLength};

    Outcome outcome = ReadAll(guarded);
    EXPECT_TRUE(outcome.read);
    // The added track must come last, after the ffmpeg tracks in their unchanged order, as its
    // trak is the last in the moov.
    EXPECT_EQ(expected.tracks + " | 4:#9 'Italiano' ita 32000/1/8 tag 1", outcome.tracks);
    EXPECT_EQ(expected.tags, outcome.tags);
    // The gap is the inside of the mdat, so a single read of media data would show here.
    EXPECT_EQ(0, source.readsInTheGap);
    EXPECT_EQ(0, guard.tableReads);
    std::printf("2 GiB with its moov at the end: %d reads of %llu bytes\n", source.reads,
                static_cast<unsigned long long>(source.bytesRead));
    // A reader that took in the 4 MiB table would pass this limit of 1 MiB even if it did so in a
    // few large reads; the limit on the number of reads catches one that goes through it in small
    // steps.
    EXPECT_LE(source.bytesRead, 1u << 20);
    EXPECT_LT(source.reads, 200);
}

// ---- Boxes built by hand ----

TEST(QuickTimeHeaderRead, TrackFacts)
{
    struct Case {
        const char* what;
        Bytes moovChildren;
        std::string tracks;
    };
    // Builds a trak with a single sound entry. In the calls below Tkhd takes the track number, the
    // flags and the alternate group: with a group, flag 1 prints "default" and its absence
    // "alternate"; with group 0 no mark is printed, even if the track is enabled.
    auto sound = [](const Bytes& tkhd, const Bytes& mdiaBoxes, const Bytes& entry, const Bytes& udta = {}) {
        return Trak(tkhd, mdiaBoxes, Stsd(entry), udta);
    };
    Bytes sowt = SoundEntry("sowt", 48000, 2, 16);
    Bytes eng = Mdhd(PackedLanguage("eng"));
    Bytes named = Hdlr("soun", "SoundHandler");
    std::string longName;
    for (int i = 0; i < 200; ++i)
        longName += "\xc3\xa9";  // 400 bytes of two-byte characters
    // The expected cut keeps 127 characters, which is 254 of the 400 bytes. Each character takes
    // two bytes, so a cut at an odd count would leave half of one at the end.
    std::string cutName;
    for (int i = 0; i < 127; ++i)
        cutName += "\xc3\xa9";
    // The entry's own fields do not always win. "fl64" is stored with 16 bits and reported with
    // 64, and "alaw" with 8. AAC's Esds(3, 1) turns 48000/2 into 48000/1, whereas Esds(13, 0)
    // gives neither rate nor channels, so the entry's 22050/2 stands. In "ms\x00\x11" the last two
    // bytes are the WAVE tag, 0x0011, reported as 17.
    const Case cases[] = {
        {"a video track is no audio track",
         Cat({Trak(Tkhd(1, 3, 0), Cat({eng, Hdlr("vide", "VideoHandler")}), Stsd(Box("avc1", Bytes(70, 0)))),
              SoundTrak(2, "fra")}),
         "1:#2 '' fra 48000/2/16 tag 1"},
        {"the handler's name, MP4's null-terminated", Cat({sound(Tkhd(1, 3, 0), Cat({eng, Hdlr("soun", "Stereo mix")}), sowt)}),
         "1:#1 'Stereo mix' eng 48000/2/16 tag 1"},
        {"the handler's name, QuickTime's counted",
         Cat({sound(Tkhd(1, 3, 0), Cat({eng, Hdlr("soun", "Stereo mix", true)}), sowt)}),
         "1:#1 'Stereo mix' eng 48000/2/16 tag 1"},
        {"default handler names name nothing",
         Cat({sound(Tkhd(1, 3, 0), Cat({eng, Hdlr("soun", "Core Media Audio")}), sowt),
              sound(Tkhd(2, 3, 0), Cat({eng, Hdlr("soun", "Sound Media Handler", true)}), sowt),
              sound(Tkhd(3, 3, 0), Cat({eng, Hdlr("soun", "")}), sowt)}),
         "1:#1 '' eng 48000/2/16 tag 1 | 2:#2 '' eng 48000/2/16 tag 1 | 3:#3 '' eng 48000/2/16 tag 1"},
        {"udta name before the item list's, the text item's and the handler's",
         Cat({sound(Tkhd(1, 3, 0), Cat({eng, Hdlr("soun", "Handler name?")}), sowt,
                    Cat({TextItem("\xa9nam", "text item"), Meta(Item("\xa9nam", "item")), Box("name", Bytes{'N', 'a', 'm', 'e'})})),
              sound(Tkhd(2, 3, 0), Cat({eng, Hdlr("soun", "Mix")}), sowt,
                    Cat({TextItem("\xa9nam", "text item"), Meta(Item("\xa9nam", "item"))})),
              sound(Tkhd(3, 3, 0), Cat({eng, Hdlr("soun", "Mix")}), sowt, TextItem("\xa9nam", "text item"))}),
         "1:#1 'Name' eng 48000/2/16 tag 1 | 2:#2 'item' eng 48000/2/16 tag 1 | 3:#3 'text item' eng 48000/2/16 tag 1"},
        {"a long name is cut between characters",
         Cat({sound(Tkhd(1, 3, 0), Cat({eng, named}), sowt, Box("name", Bytes(longName.begin(), longName.end())))}),
         "1:#1 '" + cutName + "' eng 48000/2/16 tag 1"},
        {"version 1 tkhd and mdhd",
         Cat({sound(Tkhd(7, 1, 2, 1), Cat({Mdhd(PackedLanguage("spa"), 1), named}), sowt)}),
         "1:#7 '' spa 48000/2/16 tag 1 default"},
        {"Macintosh codes, unspecified and undetermined",
         Cat({sound(Tkhd(1, 0, 1), Cat({Mdhd(0), named}), sowt), sound(Tkhd(2, 0, 1), Cat({Mdhd(2), named}), sowt),
              sound(Tkhd(3, 0, 1), Cat({Mdhd(150), named}), sowt), sound(Tkhd(4, 0, 1), Cat({Mdhd(95), named}), sowt),
              sound(Tkhd(5, 0, 1), Cat({Mdhd(0x7FFF), named}), sowt),
              sound(Tkhd(6, 0, 1), Cat({Mdhd(PackedLanguage("und")), named}), sowt),
              sound(Tkhd(7, 0, 1), Cat({Mdhd(0x0400), named}), sowt)}),
         "1:#1 '' eng 48000/2/16 tag 1 alternate | 2:#2 '' deu 48000/2/16 tag 1 alternate | "
         "3:#3 '' aze 48000/2/16 tag 1 alternate | 4:#4 '' - 48000/2/16 tag 1 alternate | "
         "5:#5 '' - 48000/2/16 tag 1 alternate | 6:#6 '' - 48000/2/16 tag 1 alternate | "
         "7:#7 '' - 48000/2/16 tag 1 alternate"},
        {"elng before or after mdhd wins, unless undetermined or no tag",
         Cat({sound(Tkhd(1, 3, 0), Cat({FullBox("elng", 0, 0, Bytes{'f', 'r', '-', 'C', 'A', 0}), eng, named}), sowt),
              sound(Tkhd(2, 3, 0), Cat({eng, FullBox("elng", 0, 0, Bytes{'p', 't', '-', 'B', 'R', 0}), named}), sowt),
              sound(Tkhd(3, 3, 0), Cat({eng, FullBox("elng", 0, 0, Bytes{'u', 'n', 'd', 0}), named}), sowt),
              sound(Tkhd(4, 3, 0), Cat({eng, FullBox("elng", 0, 0, Bytes{'e', 0xC3, 0xA9, 0}), named}), sowt)}),
         "1:#1 '' fr-CA 48000/2/16 tag 1 | 2:#2 '' pt-BR 48000/2/16 tag 1 | 3:#3 '' eng 48000/2/16 tag 1 | "
         "4:#4 '' eng 48000/2/16 tag 1"},
        {"sound descriptions 1 and 2, float, A-law and a WAVE tag",
         Cat({sound(Tkhd(1, 3, 0), Cat({eng, named}), SoundEntry("mp4a", 44100, 2, 16, 1)),
              sound(Tkhd(2, 3, 0), Cat({eng, named}), SoundEntryV2("lpcm", 96000.0, 6, 32, 1)),
              sound(Tkhd(3, 3, 0), Cat({eng, named}), SoundEntryV2("lpcm", 192000.0, 8, 24, 0x0C)),
              sound(Tkhd(4, 3, 0), Cat({eng, named}), SoundEntry("fl64", 8000, 1, 16)),
              sound(Tkhd(5, 3, 0), Cat({eng, named}), SoundEntry("alaw", 8000, 1, 16)),
              sound(Tkhd(6, 3, 0), Cat({eng, named}), SoundEntry("ms\x00\x11", 22050, 1, 4))}),
         "1:#1 '' eng 44100/2/0 tag 0 | 2:#2 '' eng 96000/6/32 tag 3 | 3:#3 '' eng 192000/8/24 tag 1 | "
         "4:#4 '' eng 8000/1/64 tag 3 | 5:#5 '' eng 8000/1/8 tag 6 | 6:#6 '' eng 22050/1/0 tag 17"},
        {"AAC's configuration before its entry's fields, in MP4 and in QuickTime's wave",
         Cat({sound(Tkhd(1, 3, 0), Cat({eng, named}), WithBoxes(SoundEntry("mp4a", 48000, 2, 16), Esds(3, 1))),
              sound(Tkhd(2, 3, 0), Cat({eng, named}),
                    WithBoxes(SoundEntry("mp4a", 44100, 2, 16, 1),
                              Box("wave", Cat({Box("frma", Bytes{'m', 'p', '4', 'a'}), Esds(0, 6)})))),
              sound(Tkhd(3, 3, 0), Cat({eng, named}), WithBoxes(SoundEntry("mp4a", 22050, 2, 16), Esds(13, 0)))}),
         "1:#1 '' eng 48000/1/0 tag 0 | 2:#2 '' eng 96000/6/0 tag 0 | 3:#3 '' eng 22050/2/0 tag 0"},
        {"a version 2 rate that is no number",
         Cat({sound(Tkhd(1, 3, 0), Cat({eng, named}), SoundEntryV2("lpcm", std::numeric_limits<double>::quiet_NaN(), 2, 16, 0)),
              sound(Tkhd(2, 3, 0), Cat({eng, named}), SoundEntryV2("lpcm", -5.0, 2, 16, 0))}),
         "1:#1 '' eng 0/2/16 tag 1 | 2:#2 '' eng 0/2/16 tag 1"},
        {"2^31 entries claimed: the first is read",
         Cat({Trak(Tkhd(1, 3, 0), Cat({eng, named}), Stsd(sowt, 0x80000000u))}), kOneTrack},
        {"no entry, or the first longer than its table: no format",
         Cat({Trak(Tkhd(1, 3, 0), Cat({eng, named}), Stsd({}, 0)),
              Trak(Tkhd(2, 3, 0), Cat({eng, named}),
                   FullBox("stsd", 0, 0, Cat({Bytes{0, 0, 0, 1, 0, 0, 1, 0}, Bytes(sowt.begin() + 4, sowt.end())})))}),
         "1:#1 '' eng 0/0/0 tag 0 | 2:#2 '' eng 0/0/0 tag 0"},
        {"no tkhd, no stsd", Cat({Box("trak", Box("mdia", Cat({eng, named})))}), "1:#0 '' eng 0/0/0 tag 0"},
        {"a trak without a handler is no audio track", Cat({Box("trak", Tkhd(1, 3, 0))}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ReadMovie also requires the file to be read: a track with a missing or broken
        // description loses its facts, shown as 0/0/0, but must not make the whole file fail.
        EXPECT_EQ(c.tracks, ReadMovie(c.moovChildren).tracks);
    }
}

// The texts come from several places in a moov, in two styles of user data and in keyed metadata.
// The cases settle which place wins, what is dropped, and where a list of items ends.
TEST(QuickTimeHeaderRead, ContentTags)
{
    struct Case {
        const char* what;
        Bytes moovChildren;
        std::string tags;
    };
    // The expected text is cut with substr, which counts bytes. The case therefore holds only
    // while kMaxTagBytes is below 6000 and even, so that no two-byte character is split.
    std::string longText;
    for (int i = 0; i < 3000; ++i)
        longText += "\xc3\xa9";  // 6000 bytes
    // The literal is split after \xa9 because "c" is a hexadecimal digit and would become part of
    // the escape; "\xa9nam" needs no split, as "n" is none.
    Bytes longItem = Meta(Item("\xa9" "cmt", longText));
    const Case cases[] = {
        {"the item list", Udta(Meta(Cat({Item("\xa9nam", "Title"), Item("\xa9" "ART", "Artist"),
                                        Item("cprt", "Copyright"), Item("\xa9" "cmt", "Comment"),
                                        Item("ldes", "Long description"), Item("\xa9too", "Lavf")}))),
         "INAM=Title IART=Artist ICOP=Copyright ICMT=Comment IMIT=Long description"},
        {"QuickTime's text items", Udta(Cat({TextItem("\xa9nam", "Title"), TextItem("\xa9" "cpy", "Copyright"),
                                             TextItem("\xa9" "aut", "Author"), TextItem("\xa9inf", "Information")})),
         "INAM=Title IART=Author ICOP=Copyright ICMT=Information"},
        {"the item list before the text items, whatever their order",
         Udta(Cat({TextItem("\xa9nam", "text"), TextItem("\xa9" "des", "text description"),
                   Meta(Cat({Item("\xa9nam", "item"), Item("desc", "item description")}))})),
         "INAM=item ICMT=item description"},
        {"a comment before a description",
         Udta(Cat({Meta(Item("desc", "description")), TextItem("\xa9" "cmt", "comment")})), "ICMT=comment"},
        {"a QuickTime meta without version and flags", Udta(Meta(Item("\xa9nam", "Title"), false)), "INAM=Title"},
        {"meta directly in moov", Meta(Item("\xa9nam", "Title")), "INAM=Title"},
        {"not UTF-8, or a Macintosh text that is not ASCII",
         Udta(Cat({Meta(Item("\xa9nam", "\x00T\x00i", 2)), TextItem("\xa9" "ART", "Fran\x8d" "ais", 1),
                   TextItem("\xa9" "cpy", "ASCII in French", 1)})),
         "ICOP=ASCII in French"},
        {"an empty text is no tag", Udta(Meta(Item("\xa9nam", ""))), ""},
        {"mdta metadata named by its keys",
         Udta(KeyedMeta({"com.apple.quicktime.title", "com.apple.quicktime.author", "encoder", "description"},
                        {"Title", "Author", "Lavf", "Description"})),
         "INAM=Title IART=Author ICMT=Description"},
        {"an mdta item past its keys names nothing",
         Udta(KeyedMeta({"title"}, {"Title", "Extra"})), "INAM=Title"},
        {"a long text is cut between characters", Udta(longItem),
         "ICMT=" + longText.substr(0, QuickTimeHeaderRead::kMaxTagBytes)},
        {"a track's tags are not the file's",
         SoundTrak(1, "eng", "SoundHandler", Meta(Cat({Item("\xa9" "ART", "Track artist"), Item("\xa9" "cmt", "c")}))),
         ""},
        {"a text item whose size passes its box", Udta(Box("\xa9nam", Bytes{0, 50, 0x55, 0xC4, 'a'})), ""},
        {"QuickTime's user data ends in a 32-bit zero", Udta(Cat({TextItem("\xa9nam", "Title"), Bytes(4, 0)})),
         "INAM=Title"},
        {"a size of 0 ends the user data", Udta(Cat({TextItem("\xa9nam", "Title"), Bytes(8, 0), TextItem("\xa9" "ART", "never")})),
         "INAM=Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file must be read in each case, even if a text item's size passes its box; just the
        // tag is lost.
        EXPECT_EQ(c.tags, ReadMovie(c.moovChildren).tags);
    }
}

// The cases place or damage boxes around and inside the moov. What can be read must always give
// the same single track, so a layout may change how the moov is found but not what is reported.
TEST(QuickTimeHeaderRead, TheLayoutOfTheFile)
{
    Bytes track = SoundTrak(1, "eng");
    Bytes mdat = Box("mdat", Bytes(1000, 0xAB));
    Bytes moov = Moov(track);
    Bytes moovWithSizeZero = moov;
    // Clears the four size bytes, which makes the moov run to the end of the file. The case that
    // uses it therefore has to put the moov last.
    moovWithSizeZero[0] = moovWithSizeZero[1] = moovWithSizeZero[2] = moovWithSizeZero[3] = 0;
    // Holds kMaxTopLevelBoxes - 2 boxes, so with the moov the file has one fewer than the limit.
    // The two boxes added for tooManyFrees bring it to the limit, and the moov after them is one
    // too many.
    Bytes frees;
    for (int i = 0; i < QuickTimeHeaderRead::kMaxTopLevelBoxes - 2; ++i)
        frees = Cat({frees, Box("free", {})});
    Bytes tooManyFrees = Cat({frees, Box("free", {}), Box("skip", {})});
    struct Case {
        const char* what;
        Bytes file;
        bool read;
    };
    // Sizes are wrong by small and by huge amounts. The udta inside moov claims 100 bytes where 28
    // are left, and the cut moov lacks a single byte. A 64-bit size of 8 is less than its own
    // 16-byte header, and one of all ones would wrap round if simply added to the position. A size
    // of 0 on mdat swallows the moov behind it, so there is none to find.
    const Case cases[] = {
        {"moov first", Cat({Ftyp(), moov, mdat}), true},
        {"moov after the media data", Cat({Ftyp(), Box("wide", {}), mdat, moov}), true},
        {"no ftyp", Cat({mdat, moov}), true},
        {"free, skip and wide before moov", Cat({Box("free", Bytes(10, 0)), Box("skip", {}), Box("wide", {}), moov}), true},
        {"a 64-bit mdat", Cat({Ftyp(), Box("mdat", Bytes(100, 0), true), moov}), true},
        {"a 64-bit moov", Cat({Ftyp(), Box("moov", track, true)}), true},
        {"a moov of size 0 runs to the end", Cat({Ftyp(), mdat, moovWithSizeZero}), true},
        {"moof after moov", Cat({Ftyp(), moov, Box("moof", Bytes(50, 0)), mdat}), true},
        {"as many top-level boxes as walked", Cat({frees, moov}), true},
        {"more top-level boxes than walked", Cat({tooManyFrees, moov}), false},
        {"an mdat of size 0 hides what follows", Cat({Ftyp(), Bytes{0, 0, 0, 0, 'm', 'd', 'a', 't'}, moov}), false},
        {"no moov", Cat({Ftyp(), mdat}), false},
        {"an mdat past the end", Cat({Ftyp(), Bytes{0, 0, 0x10, 0, 'm', 'd', 'a', 't'}, moov}), false},
        {"a top-level size below 8", Cat({Bytes{0, 0, 0, 4, 'f', 'r', 'e', 'e'}, moov}), false},
        {"a 64-bit size below 16", Cat({Ftyp(), Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 8}, moov}), false},
        {"a 64-bit size too large", Cat({Ftyp(), Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, moov}), false},
        {"moov past the end", Cat({Ftyp(), Bytes(moov.begin(), moov.end() - 1)}), false},
        {"a box inside moov past its end",
         Cat({Ftyp(), Moov(Cat({track, Bytes{0, 0, 0, 100, 'u', 'd', 't', 'a'}, Bytes(20, 0)}))}), false},
        {"a box inside moov below 8 bytes", Cat({Ftyp(), Moov(Cat({Bytes{0, 0, 0, 7, 'f', 'r', 'e', 'e'}, track}))}), false},
        {"a 64-bit box inside moov", Cat({Ftyp(), Moov(Cat({Box("free", Bytes(3, 0), true), track}))}), true},
        {"not QuickTime", Cat({Box("RIFF", Bytes(100, 0)), moov}), false},
        {"empty", Bytes{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome = ReadAll(c.file);
        EXPECT_EQ(c.read, outcome.read);
        // For a refused file ReadAll has already checked that nothing is reported.
        if (c.read) {
            EXPECT_EQ(kOneTrack, outcome.tracks);
        }
    }
}

// A box that claims to run past the box around it is refused before
// anything in it is read: nothing beyond moov is read for a trak inside it.
TEST(QuickTimeHeaderRead, ReadsNothingOutsideTheBoxAround)
{
    Bytes track = SoundTrak(1, "eng");
    // The trak claims 0x1000 bytes, more than its moov holds. The free box after the moov is long
    // enough to make those bytes exist in the file, so a check against the end of the file alone
    // would let the reader go on.
    Bytes inside = Moov(Cat({Bytes{0, 0, 0x10, 0, 't', 'r', 'a', 'k'}, Bytes(track.begin() + 8, track.end())}));
    Bytes after = Box("free", Bytes(0x1000, 0));
    Bytes file = Cat({Ftyp(), inside, after});
    MemorySource memory(file);
    EXPECT_FALSE(ReadAll(memory.Source()).read);
    // furthest is the end of the furthest read, so it may reach the end of the moov but not pass
    // it.
    EXPECT_LE(memory.furthest, Ftyp().size() + inside.size());
}

// Limits the work that a small file can demand through many boxes, many tracks, deep nesting or
// large claimed counts.
TEST(QuickTimeHeaderRead, BoundsOnCountsAndDepth)
{
    // Box headers inside moov: within the bound the file is read, beyond it refused.
    auto manyBoxes = [](int count) {
        Bytes frees;
        for (int i = 0; i < count; ++i)
            frees = Cat({frees, Box("free", {})});
        return File(Cat({frees, SoundTrak(1, "eng")}));
    };
    // The margin of 100 leaves room for the boxes of the track itself, which follow the free boxes
    // in the same moov.
    EXPECT_TRUE(ReadAll(manyBoxes(QuickTimeHeaderRead::kMaxMovieBoxes - 100)).read);
    int reads = 0;
    EXPECT_FALSE(ReadAll(manyBoxes(QuickTimeHeaderRead::kMaxMovieBoxes + 1), &reads).read);
    // Refusing is not enough, the walk must also stop at the bound: about one read for each box
    // header, plus a few for the top level.
    EXPECT_LE(reads, QuickTimeHeaderRead::kMaxMovieBoxes + 10);

    // Audio tracks beyond the bound are neither counted nor reported.
    Bytes tracks;
    // Track numbers start at 1 and rise with the order, so number and ordinal agree in the report
    // and the last track kept is easy to find.
    for (int i = 1; i <= QuickTimeHeaderRead::kMaxAudioTracks + 3; ++i)
        tracks = Cat({tracks, SoundTrak(static_cast<uint32_t>(i), "eng")});
    Bytes many = File(tracks);
    MemorySource memory(many);
    QuickTimeHeaderRead reader;
    ASSERT_TRUE(reader.Read(memory.Source()));
    EXPECT_EQ(QuickTimeHeaderRead::kMaxAudioTracks, reader.AudioStreamCount());
    std::string all = Tracks(reader);
    // Written out as 64, so these two lines must change together with kMaxAudioTracks. The file
    // itself is still read; the surplus tracks are just left out.
    EXPECT_NE(std::string::npos, all.find("64:#64 ")) << all;
    EXPECT_EQ(std::string::npos, all.find("65:#")) << all;

    // Boxes nested 2000 deep inside the paths walked cost one header read
    // each level that is walked, not each level there is.
    Bytes nested = Box("stsz", Bytes(4, 0));
    // Odd steps wrap in stbl and even ones in trak, so the outermost box, from step 1999, is an
    // stbl. Placed in minf it is a box the reader looks into, but it holds a trak instead of an
    // stsd, so the track ends up without a format.
    for (int i = 0; i < 2000; ++i)
        nested = Box(i % 2 ? "stbl" : "trak", nested);
    Bytes deep = File(Cat({Box("trak", Cat({Tkhd(1, 3, 0), Box("mdia", Cat({Mdhd(PackedLanguage("eng")),
                                                                             Hdlr("soun", ""), Box("minf", nested)}))})),
                           Udta(Box("udta", Box("meta", nested)))}));
    Outcome outcome = ReadAll(deep, &reads);
    EXPECT_TRUE(outcome.read);
    EXPECT_EQ("1:#1 '' eng 0/0/0 tag 0", outcome.tracks);
    // With 2000 levels in two places, a reader that followed the nesting down would need thousands
    // of reads.
    EXPECT_LT(reads, 30);

    // A table of 2^31 entries claimed in a file of a few hundred bytes.
    Bytes stsz;
    Put32(stsz, 0);
    // With four bytes for each entry this count would need 8 GiB, and the product is 2^33, which
    // becomes 0 in 32 bits. Neither this count nor the equal one in stsd may decide how much is
    // read.
    Put32(stsz, 0x80000000u);
    Bytes huge = File(Trak(Tkhd(1, 3, 0), Cat({Mdhd(PackedLanguage("eng")), Hdlr("soun", "")}),
                           Cat({Stsd(SoundEntry("sowt", 48000, 2, 16), 0x80000000u), FullBox("stsz", 0, 0, stsz)})));
    EXPECT_EQ(kOneTrack, ReadAll(huge).tracks);
}

// The guess rests on the first 8 bytes alone, a size and a type, so no complete box is needed.
TEST(QuickTimeHeaderRead, LooksLikeQuickTime)
{
    struct Case {
        Bytes first;
        bool quickTime;
    };
    // Sizes 0 and 1 are accepted because they have meanings of their own, the end of the file and
    // a 64-bit size. A size of 7 is less than a header and is refused, as is an input of 7 bytes,
    // in which the type is not complete.
    const Case cases[] = {
        {Ftyp(), true},
        {Bytes{0, 0, 0, 8, 'm', 'o', 'o', 'v'}, true},
        {Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't'}, true},
        {Bytes{0, 0, 0, 0, 'm', 'd', 'a', 't'}, true},
        {Bytes{0, 0, 0, 8, 'w', 'i', 'd', 'e'}, true},
        {Bytes{0, 0, 0, 8, 'p', 'n', 'o', 't'}, true},
        {Bytes{0, 0, 0, 7, 'f', 't', 'y', 'p'}, false},
        {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, false},
        {Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x86, 0x81}, false},
        {Bytes{0, 0, 0, 8, 'f', 't', 'y'}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.quickTime, QuickTimeHeaderRead::LooksLikeQuickTime(c.first.data(), c.first.size()))
            << std::string(c.first.begin(), c.first.end());
    // A null pointer must be refused even when the length claims enough bytes.
    EXPECT_FALSE(QuickTimeHeaderRead::LooksLikeQuickTime(nullptr, 8));
}

// One reader is used for all the reads here, so what an earlier file left behind could show up
// after a later failure.
TEST(QuickTimeHeaderRead, ReadsAgainAndReportsNothingAfterAFailure)
{
    Bytes good = File(SoundTrak(1, "eng", "SoundHandler", Box("name", Bytes{'A'})));
    // The moov claims 100 bytes, but the file ends right after its header.
    Bytes bad = Cat({Ftyp(), Bytes{0, 0, 0, 100, 'm', 'o', 'o', 'v'}});
    QuickTimeHeaderRead reader;
    MemorySource first(good);
    ASSERT_TRUE(reader.Read(first.Source()));
    EXPECT_EQ("1:#1 'A' eng 48000/2/16 tag 1", Tracks(reader));
    MemorySource second(bad);
    // This read must drop the track 'A' found by the first one although it fails itself; otherwise
    // the old report would pass for that of the second file.
    EXPECT_FALSE(reader.Read(second.Source()));
    EXPECT_EQ("", Tracks(reader));
    EXPECT_EQ(0, reader.AudioStreamCount());
    // A source without a read function is refused, even though its length of 100 suggests that
    // there is something to read.
    ByteSource none{nullptr, nullptr, 100};
    EXPECT_FALSE(reader.Read(none));
    // Null callbacks are allowed, and these two calls pass by returning. The reader holds no
    // tracks or tags at this point, as its last read failed.
    reader.ReportAudioStreams(nullptr, nullptr);
    reader.ReportContentTags(nullptr, nullptr);
}

}  // namespace
