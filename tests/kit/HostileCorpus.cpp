#include "tests/kit/HostileCorpus.h"

#include "tests/kit/RiffChunks.h"
#include "tools/avi/AviWriter.h"

#include <algorithm>
#include <random>
#include <set>

namespace qxtest {

namespace {

// The switcher reads this many bytes of the file for its stream headers.
const size_t kHeadBytes = 4096;
// Offsets inside a "strh" chunk from its four-character code.
const size_t kLanguageFromStrh = 22;
// A size that runs this far past the end of the file.
const uint32_t kPastEnd = 1000;

avi::AudioTrack Track(uint32_t rate, uint16_t channels, double toneHz, uint16_t language)
{
    avi::AudioTrack track;
    track.sampleRate = rate;
    track.channels = channels;
    track.bitsPerSample = 16;
    track.toneHz = toneHz;
    track.language = language;
    return track;
}

// A short movie: a German video stream, an English and a German audio track
// (so the header scan names the second track the default) and a title.
avi::Movie BaseMovie()
{
    avi::Movie movie;
    movie.seconds = 0.3;
    movie.hasVideo = true;
    movie.video.width = 8;
    movie.video.height = 8;
    movie.video.fps = 10;
    movie.video.language = 0x407;
    movie.audio = {Track(8000, 1, 440.0, 0x409), Track(11025, 2, 660.0, 0x407)};
    movie.info = {{"INAM", "Hostile"}};
    return movie;
}

// A function, not a table: the corpus may be made before this file's statics.
std::vector<ExpectedTag> BaseTags()
{
    return {{L"INFO/IAS1", L"0x409"}, {L"INFO/IAS2", L"0x407"}, {L"INFO/ICAS", L"2"}};
}

// A case whose header list is whole: the editor patches the words where the
// well-formed file it was made from has them (damage never moves them).
HostileCase Patchable(const std::string& name, const std::string& category, const std::vector<uint8_t>& bytes,
                      size_t audioStreams, const std::vector<uint8_t>& wellFormed)
{
    HostileCase c;
    c.name = name;
    c.category = category;
    c.bytes = bytes;
    c.audioStreams = audioStreams;
    c.editorPatches = true;
    c.audioWords = LanguageWordOffsets(wellFormed, "auds");
    std::vector<size_t> video = LanguageWordOffsets(wellFormed, "vids");
    c.hasVideoWord = !video.empty();
    if (c.hasVideoWord)
        c.videoWord = video.front();
    return c;
}

HostileCase Refused(const std::string& name, const std::string& category, std::vector<uint8_t> bytes,
                    size_t audioStreams)
{
    HostileCase c;
    c.name = name;
    c.category = category;
    c.bytes = std::move(bytes);
    c.audioStreams = audioStreams;
    return c;
}

std::vector<uint8_t> RandomBytes(uint32_t seed, size_t count)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random() >> 24);
    return bytes;
}

std::string Hex(size_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value);
    return text;
}

// Cut at every chunk boundary of the header (starts and ends, and inside
// the RIFF header itself) up to the first chunk of movie data. The file as
// it was cut, with the RIFF size still that of the whole file; and as a
// writer that stopped there would have closed it, the RIFF size fitting.
void AddTruncated(const std::vector<uint8_t>& base, std::vector<HostileCase>* cases)
{
    std::vector<RiffChunk> chunks = WalkRiff(base);
    const RiffChunk* movi = FindChunk(chunks, "LIST", "movi");
    const RiffChunk* hdrl = FindChunk(chunks, "LIST", "hdrl");
    if (!movi || !hdrl)
        return;
    size_t firstData = movi->offset + 12;
    std::set<size_t> cuts = {4, 8, 12, firstData + 8, firstData + 9};
    for (const RiffChunk& chunk : chunks) {
        for (size_t cut : {chunk.offset, chunk.end, chunk.offset + 4})
            if (cut > 0 && cut <= firstData + 8 && cut < base.size())
                cuts.insert(cut);
    }
    // And a few cuts in the movie data and its index, where the streams end early.
    const RiffChunk* idx1 = FindChunk(chunks, "idx1");
    if (idx1) {
        cuts.insert(firstData + (idx1->offset - firstData) / 3);
        cuts.insert(firstData + (idx1->offset - firstData) * 2 / 3 + 1);
        cuts.insert(idx1->offset);
        cuts.insert(idx1->offset + 8 + 16 * 3 + 5);
    }
    for (size_t cut : cuts) {
        std::vector<uint8_t> bytes(base.begin(), base.begin() + cut);
        cases->push_back(Refused("cut-at-" + Hex(cut), "truncated", bytes, 2));
        if (cut < 12)
            continue;
        WriteLe32(&bytes, 4, static_cast<uint32_t>(cut - 8));
        std::string name = "cut-closed-at-" + Hex(cut);
        if (cut >= hdrl->end)
            cases->push_back(Patchable(name, "truncated, RIFF closed", bytes, 2, base));
        else
            cases->push_back(Refused(name, "truncated, RIFF closed", bytes, 2));
    }
}

void AddEmptyAndRandom(const std::vector<uint8_t>& base, std::vector<HostileCase>* cases)
{
    HostileCase empty = Refused("zero-bytes", "empty", {}, 0);
    empty.graph = GraphOutcome::Fails;
    cases->push_back(empty);
    HostileCase zeros = Refused("null-bytes-8192", "empty", std::vector<uint8_t>(8192, 0), 0);
    zeros.graph = GraphOutcome::Fails;
    cases->push_back(zeros);

    const size_t sizes[] = {1, 11, 4095, 4096, 65536};
    uint32_t seed = 1;
    for (size_t size : sizes) {
        HostileCase c = Refused("random-" + std::to_string(size), "random", RandomBytes(seed++, size), 0);
        c.graph = GraphOutcome::Fails;
        cases->push_back(c);
    }

    // A RIFF AVI header that fits the file, then noise.
    std::vector<uint8_t> riff = RandomBytes(seed++, 20000);
    const char head[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '};
    std::copy(head, head + sizeof head, riff.begin());
    WriteLe32(&riff, 4, static_cast<uint32_t>(riff.size() - 8));
    cases->push_back(Refused("riff-then-random", "random", riff, 0));

    // The whole header, then noise where the movie data belongs.
    std::vector<RiffChunk> chunks = WalkRiff(base);
    const RiffChunk* movi = FindChunk(chunks, "LIST", "movi");
    if (movi) {
        std::vector<uint8_t> bytes = base;
        std::vector<uint8_t> noise = RandomBytes(seed++, bytes.size() - movi->offset);
        std::copy(noise.begin(), noise.end(), bytes.begin() + movi->offset);
        cases->push_back(Patchable("header-then-random", "random", bytes, 2, base));
    }
}

// The second audio stream header placed so that its "strh" begins at the
// offset given, around the end of the 4096 bytes that the switcher scans
// where it cannot walk the chunks; these it walks, so every place is seen.
void AddStraddling(std::vector<HostileCase>* cases)
{
    std::vector<uint8_t> plain = avi::BuildAvi(BaseMovie());
    std::vector<RiffChunk> chunks = WalkRiff(plain);
    const RiffChunk* strh = FindChunk(chunks, "strh", nullptr, 2);
    if (!strh)
        return;
    const size_t places[] = {
        kHeadBytes - kLanguageFromStrh - 2,   // the language word ends at the last byte scanned
        kHeadBytes - kLanguageFromStrh,       // the language word is the first byte past
        kHeadBytes - 8,                       // the code inside, the stream type past
        kHeadBytes - 2,                       // the code itself split
    };
    for (size_t place : places) {
        avi::Movie movie = BaseMovie();
        // The JUNK chunk after the main header moves the stream lists by its
        // header and its even payload.
        movie.junkBeforeHeaders = static_cast<uint32_t>(place - strh->offset - 8);
        std::vector<uint8_t> bytes = avi::BuildAvi(movie);
        HostileCase c = Patchable("strh-at-" + Hex(place), "header straddling 4096", bytes, 2, bytes);
        c.graph = GraphOutcome::Renders;
        c.tags = BaseTags();
        cases->push_back(c);
    }
}

void AddStreamCounts(std::vector<HostileCase>* cases)
{
    avi::Movie videoOnly = BaseMovie();
    videoOnly.audio.clear();
    HostileCase none = Refused("no-audio", "no audio stream", avi::BuildAvi(videoOnly), 0);
    none.graph = GraphOutcome::Renders;
    none.tags = {{L"INFO/IAS1", nullptr}, {L"INFO/ICAS", nullptr}};
    cases->push_back(none);

    // 64 tracks, each with a language of its own; their headers run far past
    // the first 4096 bytes.
    avi::Movie many = BaseMovie();
    many.seconds = 0.2;
    many.video.language = 0x401;
    many.audio.clear();
    for (uint16_t i = 0; i < 64; ++i)
        many.audio.push_back(Track(8000, 1, 200.0 + 10.0 * i, static_cast<uint16_t>(0x401 + i)));
    std::vector<uint8_t> bytes = avi::BuildAvi(many);
    HostileCase c = Patchable("audio-64", "64 audio streams", bytes, 64, bytes);
    c.graph = GraphOutcome::Renders;
    c.tags = {{L"INFO/IAS1", L"0x401"}, {L"INFO/ICAS", L"1"}, {L"INFO/IAS64", L"0x440"}};
    cases->push_back(c);
}

// One chunk's size made to run past the end of the file. The editor reads
// the header list only: a bad size after it does not stop a patch.
void AddSizesPastEnd(const std::vector<uint8_t>& base, std::vector<HostileCase>* cases)
{
    std::vector<RiffChunk> chunks = WalkRiff(base);
    const RiffChunk* hdrl = FindChunk(chunks, "LIST", "hdrl");
    if (!hdrl)
        return;
    struct Target {
        const char* name;
        const char* id;
        const char* listType;
        size_t nth;
    };
    const Target targets[] = {
        {"riff", "RIFF", nullptr, 0},          {"hdrl", "LIST", "hdrl", 0}, {"avih", "avih", nullptr, 0},
        {"strl-audio-1", "LIST", "strl", 1},   {"strh-audio-1", "strh", nullptr, 1},
        {"strf-audio-2", "strf", nullptr, 2},  {"info", "LIST", "INFO", 0}, {"inam", "INAM", nullptr, 0},
        {"movi", "LIST", "movi", 0},           {"movi-chunk", "01wb", nullptr, 0},
        {"idx1", "idx1", nullptr, 0},
    };
    for (const Target& target : targets) {
        const RiffChunk* chunk = FindChunk(chunks, target.id, target.listType, target.nth);
        if (!chunk)
            continue;
        bool inHeader = chunk->offset < hdrl->end;
        const uint32_t justPast = static_cast<uint32_t>(base.size() - (chunk->offset + 8) + kPastEnd);
        for (uint32_t size : {justPast, 0xFFFFFFFFu}) {
            std::vector<uint8_t> bytes = base;
            WriteLe32(&bytes, chunk->offset + 4, size);
            std::string name = std::string(target.name) + (size == 0xFFFFFFFFu ? "-size-max" : "-size-past-end");
            if (inHeader)
                cases->push_back(Refused(name, "chunk size past the end", bytes, 2));
            else
                cases->push_back(Patchable(name, "chunk size past the end", bytes, 2, base));
        }
    }
}

// The second audio stream's format with one field made impossible; the
// header itself stays whole.
void AddBadAudioFormats(const std::vector<uint8_t>& base, std::vector<HostileCase>* cases)
{
    std::vector<RiffChunk> chunks = WalkRiff(base);
    const RiffChunk* strf = FindChunk(chunks, "strf", nullptr, 2);
    if (!strf)
        return;
    const size_t format = strf->offset + 8;   // WAVEFORMATEX
    struct Field {
        const char* name;
        size_t offset;
        size_t bytes;
        uint32_t value;
    };
    const Field fields[] = {
        {"channels-0", 2, 2, 0},          {"channels-65535", 2, 2, 0xFFFF},
        {"rate-0", 4, 4, 0},              {"rate-max", 4, 4, 0xFFFFFFFF},
        {"bytes-per-second-0", 8, 4, 0},  {"block-align-0", 12, 2, 0},
        {"block-align-odd", 12, 2, 3},    {"bits-0", 14, 2, 0},
        {"bits-13", 14, 2, 13},           {"extra-bytes-past-chunk", 16, 2, 0xFFFF},
        {"tag-extensible", 0, 2, 0xFFFE},
    };
    for (const Field& field : fields) {
        std::vector<uint8_t> bytes = base;
        if (field.bytes == 2)
            WriteLe16(&bytes, format + field.offset, static_cast<uint16_t>(field.value));
        else
            WriteLe32(&bytes, format + field.offset, field.value);
        cases->push_back(Patchable(std::string("format-") + field.name, "impossible audio format", bytes, 2, base));
        // Wine's RenderFile does not return for these even without a switcher
        // in the graph: the platform's fault, not the module's.
        if (field.offset == 2 && field.value == 0)
            cases->back().knownFault = "Wine's RenderFile hangs on PCM with 0 channels";
        if (field.offset == 4)
            cases->back().knownFault = "Wine's RenderFile hangs on PCM with a rate of 0 or 0xFFFFFFFF";
    }
}

void AddUnrepresentablePath(const std::vector<uint8_t>& base, std::vector<HostileCase>* cases)
{
    HostileCase c = Patchable("path-cjk-greek", "path outside the code page", base, 2, base);
    // Film, in Japanese and in Greek: neither has a place in code page 1252.
    c.fileName = L"\x6620\x753B \x03C4\x03B1\x03B9\x03BD\x03AF\x03B1.avi";
    c.graph = GraphOutcome::Renders;
    c.tags = BaseTags();
    cases->push_back(c);
}

}  // namespace

std::vector<HostileCase> HostileCorpus()
{
    std::vector<uint8_t> base = avi::BuildAvi(BaseMovie());
    std::vector<HostileCase> cases;
    if (base.empty())
        return cases;
    HostileCase intact = Patchable("intact", "reference", base, 2, base);
    intact.graph = GraphOutcome::Renders;
    intact.tags = BaseTags();
    cases.push_back(intact);
    AddTruncated(base, &cases);
    AddEmptyAndRandom(base, &cases);
    AddStraddling(&cases);
    AddStreamCounts(&cases);
    AddSizesPastEnd(base, &cases);
    AddBadAudioFormats(base, &cases);
    AddUnrepresentablePath(base, &cases);
    return cases;
}

}  // namespace qxtest
