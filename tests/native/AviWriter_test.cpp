/*
 * Builds small AVI files in memory with the writer and checks them through an independent RIFF
 * reader, so a writer error cannot hide behind shared code. Walk turns the bytes into a tree of
 * chunks, and Parse decodes the headers from that tree and follows idx1 to gather each stream's
 * chunk sizes, payload and file order. The tests then compare this with the Movie they passed in.
 * Parse records gtest failures and may return early with no streams, so tests that index the
 * streams first ASSERT how many there are.
 */
#include "tools/avi/AviWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// Little-endian, as RIFF stores its numbers: bytes 34 12 read as 0x1234. The at() calls throw on
// an offset past the end, so a truncated file fails the test instead of reading stray memory.
uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}
// Unlike U16 this has no bounds check; the caller must know that four bytes exist at the offset.
std::string Code(const std::vector<uint8_t>& b, size_t at)
{
    return std::string(b.begin() + at, b.begin() + at + 4);
}

// A chunk of the file as an independent walker sees it.
struct Chunk {
    std::string id;        // "LIST" lists are named by their list type
    size_t at = 0;         // offset of the chunk's own code
    uint32_t size = 0;     // payload bytes
    size_t data = 0;       // offset of the payload (after the list type for lists)
    std::vector<Chunk> children;
};

// Walks the chunks in [from, to); every chunk must end inside the range, and
// the last one exactly at its end (after padding).
std::vector<Chunk> Walk(const std::vector<uint8_t>& b, size_t from, size_t to)
{
    std::vector<Chunk> chunks;
    size_t at = from;
    // Each pass moves forward by at least the 8 header bytes, so even a run of zero-sized chunks
    // ends.
    while (at < to) {
        if (at + 8 > to) { ADD_FAILURE() << "truncated chunk header at " << at; break; }
        Chunk c;
        c.id = Code(b, at);
        c.at = at;
        c.size = U32(b, at + 4);
        c.data = at + 8;
        // The size field leaves out both the 8-byte header and the padding byte. A chunk at 100
        // with size 7 ends at 115, and the next one starts at 116.
        size_t end = at + 8 + c.size;
        if (end > to) { ADD_FAILURE() << c.id << " at " << at << " overruns its parent"; break; }
        // For a list, the first four payload bytes are its type, so the children start 12 bytes
        // in. The recursion stops at the list's own end, before any padding that belongs to the
        // list itself.
        if (c.id == "LIST" || c.id == "RIFF") {
            c.id = Code(b, at + 8);
            c.data = at + 12;
            c.children = Walk(b, at + 12, end);
        }
        chunks.push_back(c);
        at = end + (c.size & 1);
    }
    // Because the padding has been added by now, an odd last chunk passes only if the parent's
    // size counts its padding byte. After a break above, this normally reports a second failure.
    EXPECT_EQ(to, at) << "chunks do not end where their parent does";
    return chunks;
}

// Searches one level only, not the children. nth counts down on matching ids alone, since && skips
// the decrement otherwise. The returned pointer refers into the caller's vector and is good only
// while that vector stays unchanged.
const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& id, int nth = 0)
{
    for (const Chunk& c : chunks)
        if (c.id == id && nth-- == 0) return &c;
    return nullptr;
}

// The numbers from scale to sampleSize, and language, have no default; Parse sets them all from
// strh before storing the struct. The format fields stay zero for video, whose strf is required
// but not decoded.
struct StreamInfo {
    std::string type;
    uint16_t language;
    uint32_t scale, rate, length, suggestedBuffer, sampleSize;
    uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0, cbSize = 0;
    uint32_t samplesPerSec = 0, avgBytesPerSec = 0;
    std::string name;
};

// Offsets in riff index into bytes, so the two belong together. data and chunkSizes are indexed by
// stream number, which is the position of the stream's strl in hdrl.
struct ParsedAvi {
    std::vector<uint8_t> bytes;
    Chunk riff;
    std::vector<StreamInfo> streams;
    uint32_t mainStreams = 0, mainTotalFrames = 0;
    std::vector<std::pair<std::string, std::string>> info;
    // Payload bytes of each stream, its chunks in index order.
    std::vector<std::vector<uint8_t>> data;
    std::vector<std::vector<uint32_t>> chunkSizes;
    std::vector<std::pair<size_t, size_t>> order;   // (stream, chunk number) in file order
};

ParsedAvi Parse(std::vector<uint8_t> bytes)
{
    ParsedAvi p;
    p.bytes = std::move(bytes);
    // Refers to the moved-to vector; the parameter is no longer usable after the move.
    const std::vector<uint8_t>& b = p.bytes;
    std::vector<Chunk> top = Walk(b, 0, b.size());
    // Walk replaces the RIFF code with the form type, so the outer code has to be read from the
    // bytes again.
    if (top.size() != 1 || Code(b, 0) != "RIFF" || top[0].id != "AVI ") {
        ADD_FAILURE() << "not a single RIFF AVI chunk";
        return p;
    }
    p.riff = top[0];
    const Chunk* hdrl = Find(p.riff.children, "hdrl");
    const Chunk* movi = Find(p.riff.children, "movi");
    const Chunk* idx1 = Find(p.riff.children, "idx1");
    if (!hdrl || !movi || !idx1) { ADD_FAILURE() << "hdrl, movi or idx1 missing"; return p; }
    EXPECT_EQ("avih", hdrl->children.at(0).id) << "hdrl begins with the main header";

    const Chunk& avih = hdrl->children[0];
    EXPECT_EQ(56u, avih.size);
    p.mainTotalFrames = U32(b, avih.data + 16);
    p.mainStreams = U32(b, avih.data + 24);
    for (const Chunk& strl : hdrl->children) {
        if (strl.id != "strl") continue;
        const Chunk* strh = Find(strl.children, "strh");
        const Chunk* strf = Find(strl.children, "strf");
        if (!strh || !strf) { ADD_FAILURE() << "strl without strh or strf"; continue; }
        EXPECT_EQ(56u, strh->size);
        StreamInfo s;
        // Offsets from at are 8 larger than offsets from data: at + 22 is the same place as data +
        // 14.
        s.type = Code(b, strh->at + 8);
        s.language = U16(b, strh->at + 22);
        s.scale = U32(b, strh->data + 20);
        s.rate = U32(b, strh->data + 24);
        s.length = U32(b, strh->data + 32);
        s.suggestedBuffer = U32(b, strh->data + 36);
        s.sampleSize = U32(b, strh->data + 44);
        if (s.type == "auds") {
            // 16 bytes of PCM format plus the two-byte cbSize that is read last.
            EXPECT_EQ(18u, strf->size);
            s.formatTag = U16(b, strf->data);
            s.channels = U16(b, strf->data + 2);
            s.samplesPerSec = U32(b, strf->data + 4);
            s.avgBytesPerSec = U32(b, strf->data + 8);
            s.blockAlign = U16(b, strf->data + 12);
            s.bits = U16(b, strf->data + 14);
            s.cbSize = U16(b, strf->data + 16);
        }
        // The name chunk is optional, and without it the name stays empty. Its size counts the
        // terminating zero, which is checked and then dropped so that names compare equal to the
        // Movie's strings.
        if (const Chunk* strn = Find(strl.children, "strn")) {
            s.name = std::string(b.begin() + strn->data, b.begin() + strn->data + strn->size);
            EXPECT_EQ('\0', s.name.back()) << "stream name is zero-terminated";
            s.name.pop_back();
        }
        p.streams.push_back(s);
    }
    if (const Chunk* info = Find(p.riff.children, "INFO")) {
        for (const Chunk& tag : info->children) {
            std::string value(b.begin() + tag.data, b.begin() + tag.data + tag.size);
            EXPECT_EQ('\0', value.back()) << "tag value is zero-terminated";
            value.pop_back();
            p.info.push_back({tag.id, value});
        }
    }

    // Every index entry points at the movi chunk with its id and length, in order.
    p.data.resize(p.streams.size());
    p.chunkSizes.resize(p.streams.size());
    // Index offsets count from the "movi" list type, not from the start of the file or of the LIST
    // header. The first chunk follows that four-byte code, so its offset is 4.
    const size_t moviFourcc = movi->at + 8;
    EXPECT_EQ(0u, idx1->size % 16);
    EXPECT_EQ(movi->children.size(), idx1->size / 16) << "one index entry per movi chunk";
    // An entry is 16 bytes: id, flags, offset, size. Both bounds are needed, since a wrong entry
    // count has only been reported above, not stopped.
    for (size_t e = 0; e < idx1->size / 16 && e < movi->children.size(); ++e) {
        size_t entry = idx1->data + 16 * e;
        std::string id = Code(b, entry);
        const Chunk& chunk = movi->children[e];
        EXPECT_EQ(0x10u, U32(b, entry + 4)) << "key frame flag";
        EXPECT_EQ(chunk.at, moviFourcc + U32(b, entry + 8)) << "offset of entry " << e;
        EXPECT_EQ(chunk.size, U32(b, entry + 12));
        EXPECT_EQ(id, chunk.id);
        // The id starts with the stream number in two decimal digits, so "01wb" is stream 1. Two
        // digits reach from 00 to 99, which leaves room for 100 streams.
        size_t stream = std::stoul(id.substr(0, 2));
        if (stream >= p.streams.size()) { ADD_FAILURE() << "chunk of no stream: " << id; continue; }
        EXPECT_EQ(p.streams[stream].type == "auds" ? "wb" : "dc", id.substr(2));
        // Has to come before the push_back below, while the size still equals this chunk's own
        // number.
        p.order.push_back({stream, p.chunkSizes[stream].size()});
        p.chunkSizes[stream].push_back(chunk.size);
        p.data[stream].insert(p.data[stream].end(), b.begin() + chunk.data,
                              b.begin() + chunk.data + chunk.size);
    }
    return p;
}

avi::AudioTrack Track(uint32_t rate, uint16_t channels, uint16_t bits, double hz,
                      uint16_t language, const std::string& name = "")
{
    avi::AudioTrack t;
    t.sampleRate = rate;
    t.channels = channels;
    t.bitsPerSample = bits;
    t.toneHz = hz;
    t.language = language;
    t.name = name;
    return t;
}

avi::Movie ThreeTrackMovie()
{
    avi::Movie m;
    m.seconds = 1.5;
    m.hasVideo = true;
    m.video.language = 0x409;
    // The literal is split after \xe7 because a hex escape takes in every hex digit that follows,
    // and the "a" of "ais" is one.
    m.audio = {Track(44100, 2, 16, 440, 0x409, "English"), Track(48000, 1, 16, 660, 0x407),
               Track(22050, 2, 8, 880, 0x40C, "Fran\xe7" "ais")};
    m.info = {{"INAM", "QXSwitch demo"}, {"IART", "Norvane"}, {"ICOP", "odd"}};
    return m;
}

TEST(AviWriter, FileParsesBackWithConsistentHeaders)
{
    avi::Movie movie = ThreeTrackMovie();
    ParsedAvi p = Parse(avi::BuildAvi(movie));
    ASSERT_EQ(4u, p.streams.size());
    EXPECT_EQ(4u, p.mainStreams);
    // 1.5 s at 10 frames per second.
    EXPECT_EQ(15u, p.mainTotalFrames);

    const StreamInfo& video = p.streams[0];
    EXPECT_EQ("vids", video.type);
    EXPECT_EQ(0x409, video.language);
    EXPECT_EQ(1u, video.scale);
    EXPECT_EQ(10u, video.rate);
    EXPECT_EQ(15u, video.length);
    EXPECT_EQ(15u, p.chunkSizes[0].size());
    for (uint32_t size : p.chunkSizes[0]) EXPECT_EQ(32u * 3 * 24, size);

    for (size_t i = 0; i < movie.audio.size(); ++i) {
        SCOPED_TRACE("audio track " + std::to_string(i));
        const avi::AudioTrack& t = movie.audio[i];
        // The video is stream 0, so audio track i is stream i + 1. For the first track blockAlign
        // is 2 * 16 / 8 = 4, which gives 176400 bytes per second, 66150 sample frames and 264600
        // bytes of data.
        const StreamInfo& s = p.streams[i + 1];
        const uint32_t blockAlign = t.channels * t.bitsPerSample / 8;
        EXPECT_EQ("auds", s.type);
        EXPECT_EQ(t.language, s.language);
        EXPECT_EQ(t.name, s.name);
        EXPECT_EQ(1, s.formatTag);
        EXPECT_EQ(t.channels, s.channels);
        EXPECT_EQ(t.sampleRate, s.samplesPerSec);
        EXPECT_EQ(t.bitsPerSample, s.bits);
        EXPECT_EQ(blockAlign, s.blockAlign);
        EXPECT_EQ(t.sampleRate * blockAlign, s.avgBytesPerSec);
        EXPECT_EQ(0, s.cbSize);
        EXPECT_EQ(blockAlign, s.sampleSize);
        // Only the quotient is fixed, so both rate = sampleRate with scale 1 and the two
        // multiplied by blockAlign are accepted.
        EXPECT_EQ(t.sampleRate, s.rate / s.scale) << "samples per second";
        EXPECT_EQ(0u, s.rate % s.scale);
        EXPECT_EQ(static_cast<uint32_t>(1.5 * t.sampleRate), s.length);
        EXPECT_EQ(s.length * blockAlign, p.data[i + 1].size()) << "length covers the data";
        uint32_t largest = 0;
        for (uint32_t size : p.chunkSizes[i + 1]) largest = std::max(largest, size);
        EXPECT_EQ(largest, s.suggestedBuffer);
        EXPECT_EQ(t.sampleRate / 10 * blockAlign, p.chunkSizes[i + 1].front()) << "100 ms chunks";
    }
    std::vector<std::pair<std::string, std::string>> info(
        {{"INAM", "QXSwitch demo"}, {"IART", "Norvane"}, {"ICOP", "odd"}});
    EXPECT_EQ(info, p.info);
}

TEST(AviWriter, ChunksAreInterleavedByTime)
{
    avi::Movie movie = ThreeTrackMovie();
    // 70 ms does not line up with the 100 ms video frames, so audio and video starts mostly
    // differ. At 22050 Hz it is 1543.5 samples, so that track's chunks cannot all start on
    // multiples of 70 ms.
    movie.chunkMs = 70;
    ParsedAvi p = Parse(avi::BuildAvi(movie));
    ASSERT_EQ(4u, p.streams.size());
    // Start time of each chunk from the units before it; never goes backwards.
    std::vector<double> unitsSoFar(p.streams.size(), 0);
    double last = -1;
    for (const auto& [stream, n] : p.order) {
        const StreamInfo& s = p.streams[stream];
        // The product is a whole number and only the division rounds, so equal times in different
        // streams compare equal and no tolerance is needed below.
        double start = unitsSoFar[stream] * s.scale / s.rate;
        EXPECT_GE(start, last) << "chunk " << n << " of stream " << stream;
        last = start;
        uint32_t size = p.chunkSizes[stream][n];
        unitsSoFar[stream] += s.type == "auds" ? size / s.blockAlign : 1;
    }
    // 3360 samples of two bytes, 6720 in all. The rounding removes the floating-point error of
    // 0.07 * 48000.
    EXPECT_EQ(2 * std::round(0.07 * 48000), p.chunkSizes[2].front());   // mono 16-bit
}

TEST(AviWriter, StreamHeadersLieInTheFirst4096BytesUnlessPushedBack)
{
    avi::Movie movie = ThreeTrackMovie();
    movie.audio.push_back(Track(8000, 1, 8, 300, 0x410, "Italiano"));
    std::vector<uint8_t> plain = avi::BuildAvi(movie);
    // An odd size, so the junk chunk also needs a padding byte; without it Walk would lose its
    // place in the pushed file.
    movie.junkBeforeHeaders = 4095;
    std::vector<uint8_t> pushed = avi::BuildAvi(movie);

    auto lastHeaderEnd = [](const std::vector<uint8_t>& b) {
        size_t end = 0;
        // Each hit overwrites end, so the last header within the first 64 KiB counts. The 64 is an
        // 8-byte chunk header plus the 56-byte payload.
        for (size_t k = 0; k + 4 <= b.size() && k < 1 << 16; ++k)
            if (Code(b, k) == "strh") end = k + 64;
        return end;
    };
    auto firstHeader = [](const std::vector<uint8_t>& b) {
        for (size_t k = 0; k + 4 <= b.size(); ++k)
            if (Code(b, k) == "strh") return k;
        return b.size();
    };
    EXPECT_LE(lastHeaderEnd(plain), 4096u);
    EXPECT_GT(firstHeader(pushed), 4096u);
    ParsedAvi p = Parse(pushed);
    EXPECT_EQ(5u, p.streams.size()) << "the padded junk chunk keeps the file walkable";
}

TEST(AviWriter, ToneOfEveryTrackIsRecoveredFromItsChunks)
{
    struct ToneCase { uint32_t rate; uint16_t channels, bits; double hz; };
    const ToneCase cases[] = {
        {8000, 1, 8, 200}, {8000, 2, 16, 1000}, {22050, 2, 8, 880}, {44100, 2, 16, 440},
        {44100, 1, 16, 2000}, {48000, 1, 16, 660}, {48000, 6, 8, 1234.5}, {11025, 1, 16, 313},
    };
    avi::Movie movie;
    movie.seconds = 1.0;
    for (const ToneCase& c : cases) movie.audio.push_back(Track(c.rate, c.channels, c.bits, c.hz, 0));
    ParsedAvi p = Parse(avi::BuildAvi(movie));
    ASSERT_EQ(std::size(cases), p.streams.size());

    for (size_t i = 0; i < std::size(cases); ++i) {
        const ToneCase& c = cases[i];
        SCOPED_TRACE(std::to_string(c.hz) + " Hz at " + std::to_string(c.rate));
        const std::vector<uint8_t>& pcm = p.data[i];
        // Over the full second the result must lie within 0.2%; the short windows below are
        // allowed 1%.
        EXPECT_NEAR(c.hz, avi::MeasureToneHz(pcm.data(), pcm.size(), c.rate, c.channels, c.bits),
                    c.hz * 0.002);
        // 20 ms windows anywhere in the track, across chunk boundaries too.
        const size_t blockAlign = c.channels * c.bits / 8;
        // 20 ms of the 200 Hz tone is only four periods, so counting whole cycles would be far too
        // coarse for the 1% limit.
        const size_t window = c.rate / 50 * blockAlign;
        // The step is 7/3 of a window, rounded down to a whole block so that no window starts
        // inside a sample. For 8000 Hz stereo 16-bit, 640 * 7 / 3 = 1493 becomes 1492. In the
        // first case the third window covers bytes 746 to 906 and so crosses the chunk boundary at
        // 800.
        for (size_t at = 0; at + window <= pcm.size(); at += window * 7 / 3 / blockAlign * blockAlign)
            EXPECT_NEAR(c.hz, avi::MeasureToneHz(pcm.data() + at, window, c.rate, c.channels, c.bits),
                        c.hz * 0.01)
                << "window at byte " << at;
    }
}

TEST(AviWriter, MeasureToneHzRejectsWhatIsNotATone)
{
    avi::Movie movie;
    movie.seconds = 0.1;
    movie.audio = {Track(44100, 2, 16, 440, 0), Track(44100, 1, 8, 440, 0)};
    // Silence in both sample widths: 16-bit PCM is signed around 0, while 8-bit PCM is unsigned
    // around 128, so a steady level must count as no tone whatever its value.
    movie.audio[0].amplitude = 0;
    movie.audio[1].amplitude = 0;
    ParsedAvi p = Parse(avi::BuildAvi(movie));
    ASSERT_EQ(2u, p.streams.size());
    EXPECT_EQ(0.0, avi::MeasureToneHz(p.data[0].data(), p.data[0].size(), 44100, 2, 16));
    EXPECT_EQ(0.0, avi::MeasureToneHz(p.data[1].data(), p.data[1].size(), 44100, 1, 8));

    const uint8_t bytes[64] = {};
    // Each call spoils one argument. In the last it is the length: one byte is less than a single
    // 16-bit sample. Exactly 0.0 is the answer for "no tone".
    EXPECT_EQ(0.0, avi::MeasureToneHz(nullptr, 64, 44100, 1, 16));
    EXPECT_EQ(0.0, avi::MeasureToneHz(bytes, 64, 0, 1, 16));
    EXPECT_EQ(0.0, avi::MeasureToneHz(bytes, 64, 44100, 0, 16));
    EXPECT_EQ(0.0, avi::MeasureToneHz(bytes, 64, 44100, 1, 24));
    EXPECT_EQ(0.0, avi::MeasureToneHz(bytes, 1, 44100, 1, 16));
}

TEST(AviWriter, OddSizedChunksArePadded)
{
    // 8-bit mono with 3-sample chunks and odd names and tags: every chunk odd.
    avi::Movie movie;
    // 3000 Hz gives 3 samples per millisecond, so 0.01 s is 30 samples in 10 chunks of 3 bytes,
    // each taking 8 + 3 + 1 = 12 bytes in the file. With their terminating zeros "abcd" takes 5
    // bytes and "abc" 4, so names of both parities occur.
    movie.seconds = 0.01;
    movie.chunkMs = 1;
    movie.audio = {Track(3000, 1, 8, 440, 0x409, "abcd"), Track(3000, 1, 8, 660, 0, "abc")};
    movie.info = {{"INAM", "ab"}, {"IART", "abc"}};
    movie.junkBeforeHeaders = 7;
    ParsedAvi p = Parse(avi::BuildAvi(movie));
    ASSERT_EQ(2u, p.streams.size());
    EXPECT_EQ("abcd", p.streams[0].name);
    EXPECT_EQ("abc", p.streams[1].name);
    EXPECT_EQ(10u, p.chunkSizes[0].size());
    EXPECT_EQ(3u, p.chunkSizes[0].front());
    EXPECT_EQ(0u, p.bytes.size() % 2);
}

TEST(AviWriter, NoDurationGivesAValidEmptyFile)
{
    avi::Movie movie = ThreeTrackMovie();
    // Zero is a valid duration, while a negative one is refused. Parse still demands movi and
    // idx1, so both must be written even when they hold nothing.
    movie.seconds = 0;
    ParsedAvi p = Parse(avi::BuildAvi(movie));
    ASSERT_EQ(4u, p.streams.size());
    for (const StreamInfo& s : p.streams) EXPECT_EQ(0u, s.length);
    EXPECT_TRUE(p.order.empty());
}

TEST(AviWriter, RejectsMoviesItCannotWrite)
{
    // Lambdas without captures convert to plain function pointers, so a case must do all its work
    // through the Movie it is given.
    struct BadCase { const char* what; void (*change)(avi::Movie&); };
    // Many values sit just past a limit, such as 17 channels, 10001 ms or a 1025-byte name. For
    // "beyond 2 GiB", the audio takes 316500 bytes per second and the video 23040, so 10000 s
    // comes to about 3.4 GB.
    const BadCase cases[] = {
        {"no stream", [](avi::Movie& m) { m.audio.clear(); m.hasVideo = false; }},
        {"no channel", [](avi::Movie& m) { m.audio[0].channels = 0; }},
        {"17 channels", [](avi::Movie& m) { m.audio[0].channels = 17; }},
        {"24-bit", [](avi::Movie& m) { m.audio[1].bitsPerSample = 24; }},
        {"zero rate", [](avi::Movie& m) { m.audio[2].sampleRate = 0; }},
        {"rate too high", [](avi::Movie& m) { m.audio[2].sampleRate = 1000001; }},
        {"tone not a number", [](avi::Movie& m) { m.audio[0].toneHz = std::nan(""); }},
        {"negative tone", [](avi::Movie& m) { m.audio[0].toneHz = -1; }},
        {"amplitude infinite",
         [](avi::Movie& m) { m.audio[0].amplitude = std::numeric_limits<double>::infinity(); }},
        {"chunk of 0 ms", [](avi::Movie& m) { m.chunkMs = 0; }},
        {"chunk too long", [](avi::Movie& m) { m.chunkMs = 10001; }},
        {"tag id of 3", [](avi::Movie& m) { m.info.push_back({"NAM", "x"}); }},
        {"tag id of 5", [](avi::Movie& m) { m.info.push_back({"INAME", "x"}); }},
        {"tag value beyond 64 KiB",
         [](avi::Movie& m) { m.info.push_back({"ICMT", std::string(65537, 'x')}); }},
        {"stream name beyond 1 KiB", [](avi::Movie& m) { m.audio[0].name.assign(1025, 'x'); }},
        {"negative duration", [](avi::Movie& m) { m.seconds = -1; }},
        {"duration not a number", [](avi::Movie& m) { m.seconds = std::nan(""); }},
        {"infinite duration",
         [](avi::Movie& m) { m.seconds = std::numeric_limits<double>::infinity(); }},
        {"beyond 2 GiB", [](avi::Movie& m) { m.seconds = 10000; }},
        {"video width 0", [](avi::Movie& m) { m.video.width = 0; }},
        {"video height too large", [](avi::Movie& m) { m.video.height = 4097; }},
        {"video 0 fps", [](avi::Movie& m) { m.video.fps = 0; }},
        {"too much junk", [](avi::Movie& m) { m.junkBeforeHeaders = 0x7FFFFFFF; }},
        {"101 streams", [](avi::Movie& m) { m.audio.resize(100); }},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        avi::Movie movie = ThreeTrackMovie();
        movie.seconds = 0.1;
        // The movie is built once unchanged, so a refusal afterwards can only come from the case's
        // own change.
        ASSERT_FALSE(avi::BuildAvi(movie).empty());
        c.change(movie);
        EXPECT_TRUE(avi::BuildAvi(movie).empty());
        EXPECT_FALSE(avi::WriteAviFile("/tmp/should-not-exist-qx.avi", movie));
    }
    avi::Movie hundred = ThreeTrackMovie();
    hundred.seconds = 0.01;
    // resize fills up with default tracks, which must therefore be valid. This is the accepted
    // side of the "101 streams" case.
    hundred.audio.resize(99);
    EXPECT_EQ(100u, Parse(avi::BuildAvi(hundred)).streams.size()) << "99 audio and a video";
}

TEST(AviWriter, WriteAviFileWritesTheBuiltBytes)
{
    avi::Movie movie = ThreeTrackMovie();
    movie.seconds = 0.3;
    const std::string path = testing::TempDir() + "qx-avi-writer-test.avi";
    ASSERT_TRUE(avi::WriteAviFile(path, movie));
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator copies raw bytes without skipping whitespace. The extra parentheses keep
    // the line from being parsed as a function declaration.
    std::vector<uint8_t> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the removal below, because Windows does not delete a file that is still open
    // this way.
    in.close();
    // The movie is built a second time here, so BuildAvi must give identical bytes for the same
    // input.
    EXPECT_EQ(avi::BuildAvi(movie), read);
    std::remove(path.c_str());

    // Missing directories are not created; the write has to report failure.
    EXPECT_FALSE(avi::WriteAviFile(testing::TempDir() + "no-such-dir/x/y.avi", movie));
}

}  // namespace
