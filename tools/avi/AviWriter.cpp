/*
 * Builds an uncompressed AVI file in memory from a Movie and can save it to disk. The movie is
 * checked first, then each stream gets a plan with its unit count, chunk size and chunk id, and
 * the header, data and index writers all work from those plans. A plan's position in the vector is
 * its stream number, so the stream lists must be written in that same order. Index entries collect
 * in a second writer while the movie data is laid down and are appended after it. An empty result
 * means the movie was refused.
 */
#include "AviWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PcmTone.h"
#include "RiffWriter.h"

namespace avi {

namespace {

const uint32_t kAvifHasIndex = 0x10;
const uint32_t kAvifIsInterleaved = 0x100;
const uint32_t kAviifKeyframe = 0x10;
// The largest signed 32-bit value. It is a double because sizes are summed as doubles, so an
// enormous duration is caught by comparison instead of wrapping an integer.
const double kMaxFileBytes = 2147483647.0;
const size_t kMaxStreams = 100;   // chunk ids carry the stream number in two digits

// One stream as it will be laid out: its units are sample frames for audio and
// frames for video; every chunk carries 'unitsPerChunk' units, the last fewer.
struct StreamPlan {
    // Points into the Movie's audio vector, so the Movie must outlive the plan and stay unchanged
    // meanwhile.
    const AudioTrack* audio = nullptr;   // null for the video stream
    uint32_t unitsPerSecond = 0;
    uint32_t bytesPerUnit = 0;
    uint64_t units = 0;
    uint64_t unitsPerChunk = 1;
    char chunkId[5] = {};

    // Rounds up, so a short remainder gets its own chunk: 2500 units at 1000 per chunk make 3
    // chunks. No units make none.
    uint64_t Chunks() const { return (units + unitsPerChunk - 1) / unitsPerChunk; }
    uint32_t MaxChunkBytes() const
    {
        return static_cast<uint32_t>(std::min(units, unitsPerChunk) * bytesPerUnit);
    }
};

// Bytes in one 24-bit frame, row padding included. A width of 5 gives 15 bytes, padded to 16, so 4
// rows take 64.
uint32_t VideoFrameBytes(const VideoTrack& video)
{
    uint32_t stride = (video.width * 3 + 3) & ~3u;   // rows are padded to 4 bytes
    return stride * video.height;
}

bool IsValid(const Movie& movie)
{
    // NaN must be refused explicitly, since NaN < 0 is false and would pass the range check.
    if (!std::isfinite(movie.seconds) || movie.seconds < 0) return false;
    if (movie.chunkMs < 1 || movie.chunkMs > 10000) return false;
    if (movie.junkBeforeHeaders > 16u * 1024 * 1024) return false;
    size_t streams = movie.audio.size() + (movie.hasVideo ? 1 : 0);
    // At least one stream is required because WriteMainHeader reads the first plan without
    // checking.
    if (streams == 0 || streams > kMaxStreams) return false;
    if (movie.hasVideo) {
        const VideoTrack& v = movie.video;
        if (v.width < 1 || v.width > 4096 || v.height < 1 || v.height > 4096) return false;
        // The lower bound also protects the division by fps in the main header.
        if (v.fps < 1 || v.fps > 1000) return false;
    }
    for (const AudioTrack& a : movie.audio) {
        if (a.sampleRate < 1 || a.sampleRate > 1000000) return false;
        if (a.channels < 1 || a.channels > 16) return false;
        if (a.bitsPerSample != 8 && a.bitsPerSample != 16) return false;
        if (!std::isfinite(a.toneHz) || a.toneHz < 0 || !std::isfinite(a.amplitude)) return false;
        if (a.name.size() > 1024) return false;
    }
    for (const InfoTag& tag : movie.info)
        if (tag.id.size() != 4 || tag.value.size() > 65536) return false;
    return true;
}

// Plans every stream; false when the file would be too large.
bool PlanStreams(const Movie& movie, std::vector<StreamPlan>* plans)
{
    double bytes = 0;
    auto add = [&](StreamPlan plan) {
        double units = std::round(movie.seconds * plan.unitsPerSecond);
        bytes += units * plan.bytesPerUnit;
        // Tested before the cast, as converting a double too large for uint64_t is undefined. A
        // unit is at least one byte, so this bounds the unit count as well.
        if (bytes > kMaxFileBytes) return false;
        plan.units = static_cast<uint64_t>(units);
        bytes += plan.Chunks() * 24.0;   // chunk header and index entry
        if (bytes > kMaxFileBytes) return false;
        // The plan is not yet in the vector, so the size is this stream's own number: a video
        // stream becomes 00dc and the audio track after it 01wb.
        std::snprintf(plan.chunkId, sizeof plan.chunkId, "%02u%s",
                      static_cast<unsigned>(plans->size()), plan.audio ? "wb" : "dc");
        plans->push_back(plan);
        return true;
    };
    if (movie.hasVideo) {
        StreamPlan video;
        video.unitsPerSecond = movie.video.fps;
        video.bytesPerUnit = VideoFrameBytes(movie.video);
        if (!add(video)) return false;
    }
    for (const AudioTrack& track : movie.audio) {
        StreamPlan audio;
        audio.audio = &track;
        audio.unitsPerSecond = track.sampleRate;
        audio.bytesPerUnit = track.channels * (track.bitsPerSample / 8u);
        // Sample frames per chunk, rounded to nearest: 11025 Hz at 20 ms gives (220500 + 500) /
        // 1000 = 221. A very low rate could round to 0, which would make Chunks() divide by zero,
        // hence the minimum of 1. The 64-bit cast is needed because 1000000 Hz times 10000 ms
        // exceeds 32 bits.
        audio.unitsPerChunk = std::max<uint64_t>(
            1, (static_cast<uint64_t>(track.sampleRate) * movie.chunkMs + 500) / 1000);
        if (!add(audio)) return false;
    }
    for (const AudioTrack& track : movie.audio) bytes += track.name.size() + 200.0;
    for (const InfoTag& tag : movie.info) bytes += tag.value.size() + 10.0;
    return bytes + movie.junkBeforeHeaders + 1024.0 < kMaxFileBytes;
}

void WriteMainHeader(const Movie& movie, const std::vector<StreamPlan>& plans, RiffWriter& w)
{
    uint32_t bytesPerSecond = 0, suggested = 0;
    for (const StreamPlan& p : plans) {
        bytesPerSecond += p.unitsPerSecond * p.bytesPerUnit;
        suggested = std::max(suggested, p.MaxChunkBytes());
    }
    const StreamPlan& first = plans.front();
    size_t start = w.BeginChunk("avih");
    // Microseconds per frame: 25 fps gives 40000. Without video a chunk stands in for a frame, so
    // 20 ms chunks give 20000, and the frame total below counts chunks to match.
    w.U32(movie.hasVideo ? 1000000 / movie.video.fps : movie.chunkMs * 1000);
    w.U32(bytesPerSecond);
    w.U32(0);                                              // padding granularity
    w.U32(kAvifHasIndex | kAvifIsInterleaved);
    w.U32(static_cast<uint32_t>(first.audio ? first.Chunks() : first.units));
    w.U32(0);                                              // initial frames
    w.U32(static_cast<uint32_t>(plans.size()));
    w.U32(suggested);
    w.U32(movie.hasVideo ? movie.video.width : 0);
    w.U32(movie.hasVideo ? movie.video.height : 0);
    w.Zeros(16);                                           // reserved
    w.EndChunk(start);
}

void WriteStreamHeader(const char* type, const char* handler, uint16_t language,
                       uint32_t scale, uint32_t rate, const StreamPlan& plan,
                       uint32_t sampleSize, uint16_t width, uint16_t height, RiffWriter& w)
{
    size_t start = w.BeginChunk("strh");
    w.FourCC(type);
    w.FourCC(handler);
    w.U32(0);                                              // flags
    w.U16(0);                                              // priority
    w.U16(language);
    w.U32(0);                                              // initial frames
    w.U32(scale);
    w.U32(rate);
    w.U32(0);                                              // start
    w.U32(static_cast<uint32_t>(plan.units));
    w.U32(plan.MaxChunkBytes());
    w.U32(0xFFFFFFFF);                                     // quality: default
    // Zero for video, where each chunk holds one frame; for audio the size of a sample frame,
    // which lets a reader find positions inside a chunk.
    w.U32(sampleSize);
    w.I16(0);
    w.I16(0);
    w.I16(static_cast<int16_t>(width));
    w.I16(static_cast<int16_t>(height));
    w.EndChunk(start);
}

void WriteText(const char* code, const std::string& text, RiffWriter& w)
{
    // The terminating zero is part of the chunk's size, so a 2-character text has a 3-byte
    // payload.
    size_t start = w.BeginChunk(code);
    w.Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    w.U8(0);
    w.EndChunk(start);
}

void WriteVideoList(const VideoTrack& video, const StreamPlan& plan, RiffWriter& w)
{
    size_t list = w.BeginList("LIST", "strl");
    WriteStreamHeader("vids", "DIB ", video.language, 1, video.fps, plan, 0,
                      static_cast<uint16_t>(video.width), static_cast<uint16_t>(video.height), w);
    size_t format = w.BeginChunk("strf");
    w.U32(40);                                             // BITMAPINFOHEADER size
    w.U32(video.width);
    w.U32(video.height);                                   // positive: bottom-up rows
    w.U16(1);                                              // planes
    w.U16(24);                                             // bits per pixel
    w.U32(0);                                              // BI_RGB
    w.U32(VideoFrameBytes(video));
    w.Zeros(16);                                           // resolution, palette counts
    w.EndChunk(format);
    w.EndChunk(list);
}

void WriteAudioList(const AudioTrack& track, const StreamPlan& plan, RiffWriter& w)
{
    const uint16_t blockAlign = static_cast<uint16_t>(plan.bytesPerUnit);
    size_t list = w.BeginList("LIST", "strl");
    // Rate divided by scale must give units per second. For 16-bit stereo at 44100 Hz that is
    // 176400 / 4 = 44100, matching the length counted in sample frames.
    WriteStreamHeader("auds", "\0\0\0\0", track.language, blockAlign,
                      track.sampleRate * blockAlign, plan, blockAlign, 0, 0, w);
    size_t format = w.BeginChunk("strf");
    w.U16(1);                                              // WAVE_FORMAT_PCM
    w.U16(track.channels);
    w.U32(track.sampleRate);
    w.U32(track.sampleRate * blockAlign);
    w.U16(blockAlign);
    w.U16(track.bitsPerSample);
    w.U16(0);                                              // no extra format bytes
    w.EndChunk(format);
    if (!track.name.empty()) WriteText("strn", track.name, w);
    w.EndChunk(list);
}

void WriteInfoList(const std::vector<InfoTag>& info, RiffWriter& w)
{
    if (info.empty()) return;
    size_t list = w.BeginList("LIST", "INFO");
    for (const InfoTag& tag : info) WriteText(tag.id.c_str(), tag.value, w);
    w.EndChunk(list);
}

// Writes the chunks of all streams in the order of their start times (ties in
// stream order) and their entries into 'index'.
void WriteMovieList(const Movie& movie, const std::vector<StreamPlan>& plans, RiffWriter& w,
                    RiffWriter& index)
{
    const uint8_t shade[3] = {0x90, 0x60, 0x30};           // blue, green, red
    std::vector<uint8_t> frame;
    if (movie.hasVideo) {
        uint32_t stride = (movie.video.width * 3 + 3) & ~3u;
        // Filled with zeros first so the padding at the end of each row is defined. The frame is
        // built once and repeated for every video chunk.
        frame.assign(VideoFrameBytes(movie.video), 0);
        for (uint32_t y = 0; y < movie.video.height; ++y)
            for (uint32_t x = 0; x < movie.video.width; ++x)
                for (int c = 0; c < 3; ++c) frame[y * stride + x * 3 + c] = shade[c];
    }

    size_t list = w.BeginList("LIST", "movi");
    // Index offsets count from the 'movi' code, which follows the 8 bytes of list id and size. The
    // first chunk comes right after that code and so gets offset 4.
    const size_t moviFourcc = list + 8;
    std::vector<uint64_t> next(plans.size(), 0);           // next chunk of each stream
    for (;;) {
        // Start of chunk k is k * unitsPerChunk / unitsPerSecond; compare exactly.
        size_t pick = plans.size();
        for (size_t s = 0; s < plans.size(); ++s) {
            if (next[s] >= plans[s].Chunks()) continue;
            if (pick == plans.size()) { pick = s; continue; }
            // Cross-multiplied to avoid rounding. With 25 fps video and 8000 Hz audio in chunks of
            // 160, video chunk 1 and audio chunk 2 both start at 40 ms: 1 * 1 * 8000 equals 2 *
            // 160 * 25. The strict comparison below then keeps the earlier stream.
            uint64_t mine = next[s] * plans[s].unitsPerChunk * plans[pick].unitsPerSecond;
            uint64_t best = next[pick] * plans[pick].unitsPerChunk * plans[s].unitsPerSecond;
            if (mine < best) pick = s;
        }
        if (pick == plans.size()) break;
        const StreamPlan& plan = plans[pick];
        uint64_t first = next[pick] * plan.unitsPerChunk;
        // Cannot wrap, because a stream with no chunks left is never picked and 'first' is
        // therefore below 'units'. With 2500 units in chunks of 1000, the third chunk gets 500.
        uint64_t count = std::min(plan.unitsPerChunk, plan.units - first);
        ++next[pick];

        size_t chunk = w.BeginChunk(plan.chunkId);
        if (plan.audio)
            AppendTone(*plan.audio, first, count, w);
        else
            w.Bytes(frame.data(), frame.size());
        // Measured before the chunk is closed, so it holds the payload alone, without the 8-byte
        // header.
        uint32_t length = static_cast<uint32_t>(w.Size() - chunk - 8);
        w.EndChunk(chunk);

        index.FourCC(plan.chunkId);
        // Uncompressed chunks do not depend on one another, so each may be marked as a key frame.
        index.U32(kAviifKeyframe);
        index.U32(static_cast<uint32_t>(chunk - moviFourcc));
        index.U32(length);
    }
    w.EndChunk(list);
}

}  // namespace

// Returns an empty vector when the movie is invalid or too large. A movie of zero seconds still
// yields headers and an empty movie list, so the two cases cannot be confused.
std::vector<uint8_t> BuildAvi(const Movie& movie)
{
    std::vector<StreamPlan> plans;
    if (!IsValid(movie) || !PlanStreams(movie, &plans)) return {};

    RiffWriter w;
    size_t riff = w.BeginList("RIFF", "AVI ");
    size_t hdrl = w.BeginList("LIST", "hdrl");
    WriteMainHeader(movie, plans, w);
    // Placed inside the header list, between the main header and the stream lists, so it pushes
    // the latter further into the file.
    if (movie.junkBeforeHeaders > 0) {
        size_t junk = w.BeginChunk("JUNK");
        w.Zeros(movie.junkBeforeHeaders);
        w.EndChunk(junk);
    }
    for (const StreamPlan& plan : plans) {
        if (plan.audio)
            WriteAudioList(*plan.audio, plan, w);
        else
            WriteVideoList(movie.video, plan, w);
    }
    w.EndChunk(hdrl);
    WriteInfoList(movie.info, w);

    RiffWriter index;
    WriteMovieList(movie, plans, w, index);
    // Must follow WriteMovieList, which is what fills 'index'.
    size_t idx1 = w.BeginChunk("idx1");
    w.Bytes(index.Data().data(), index.Size());
    w.EndChunk(idx1);
    w.EndChunk(riff);
    return std::move(w.Data());
}

bool WriteAviFile(const std::string& path, const Movie& movie)
{
    std::vector<uint8_t> bytes = BuildAvi(movie);
    // Returns before fopen, so a refused movie does not truncate a file already at that path.
    if (bytes.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, since buffered data may fail to reach the disk only then. A failed
    // write leaves the partial file behind.
    return std::fclose(file) == 0 && written;
}

}  // namespace avi
