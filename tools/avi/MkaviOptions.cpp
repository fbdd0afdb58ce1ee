#include "MkaviOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace avi {

namespace {

// Whole-text unsigned number, decimal or 0x-hexadecimal, at most 'max'.
bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long* value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > max) return false;
    *value = v;
    return true;
}

bool ParseNonNegative(const std::string& text, double* value)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0) return false;
    *value = v;
    return true;
}

std::vector<std::string> SplitColons(const std::string& text, size_t maxFields)
{
    std::vector<std::string> fields;
    size_t from = 0;
    while (fields.size() + 1 < maxFields) {
        size_t colon = text.find(':', from);
        if (colon == std::string::npos) break;
        fields.push_back(text.substr(from, colon - from));
        from = colon + 1;
    }
    fields.push_back(text.substr(from));
    return fields;
}

// RATE:CHANNELS:BITS:TONE[:LANG[:NAME]]
bool ParseTrack(const std::string& spec, AudioTrack* track)
{
    std::vector<std::string> f = SplitColons(spec, 6);
    if (f.size() < 4) return false;
    unsigned long rate, channels, bits, language = 0;
    double tone;
    if (!ParseUnsigned(f[0], 1000000, &rate) || rate == 0) return false;
    if (!ParseUnsigned(f[1], 16, &channels) || channels == 0) return false;
    if (!ParseUnsigned(f[2], 16, &bits) || (bits != 8 && bits != 16)) return false;
    if (!ParseNonNegative(f[3], &tone)) return false;
    if (f.size() > 4 && !ParseUnsigned(f[4], 0xFFFF, &language)) return false;
    track->sampleRate = static_cast<uint32_t>(rate);
    track->channels = static_cast<uint16_t>(channels);
    track->bitsPerSample = static_cast<uint16_t>(bits);
    track->toneHz = tone;
    track->language = static_cast<uint16_t>(language);
    if (f.size() > 5) track->name = f[5];
    return true;
}

void SetInfo(std::vector<InfoTag>& info, const std::string& id, const std::string& value)
{
    for (InfoTag& tag : info)
        if (tag.id == id) { tag.value = value; return; }
    info.push_back({id, value});
}

AudioTrack Tone(uint32_t rate, uint16_t channels, double hz, uint16_t language, const char* name)
{
    AudioTrack t;
    t.sampleRate = rate;
    t.channels = channels;
    t.toneHz = hz;
    t.language = language;
    t.name = name;
    return t;
}

}  // namespace

Movie DemoMovie()
{
    Movie m;
    m.seconds = 4.0;
    m.hasVideo = true;
    m.video.language = 0x0409;
    m.audio.push_back(Tone(44100, 2, 440.0, 0x0409, "English"));
    m.audio.push_back(Tone(48000, 1, 660.0, 0x0407, "German"));
    m.audio.push_back(Tone(22050, 2, 880.0, 0x040c, "French"));
    m.info.push_back({"INAM", "QXSwitch demo"});
    m.info.push_back({"IART", "Norvane"});
    return m;
}

const char* MkaviUsage()
{
    return "usage: mkavi OUT.avi [--seconds S] [--video[=LANG]]\n"
           "             [--track RATE:CHANNELS:BITS:TONE[:LANG[:NAME]]]...\n"
           "             [--info ID=VALUE]... [--junk BYTES] [--chunk-ms MS]\n"
           "  Without --track: the demo movie (3 tracks 440/660/880 Hz in 0x409/0x407/0x40c,\n"
           "  English video, 4 s, INAM and IART), changed by the other options.\n"
           "  LANG is a stream header language word, decimal or 0x-hexadecimal.\n"
           "  --info replaces a tag of the same ID or adds one; ID has 4 characters.\n"
           "  --junk puts a JUNK chunk of BYTES before the stream headers.\n";
}

bool ParseMkaviArgs(const std::vector<std::string>& args, MkaviOptions* options,
                    std::string* error)
{
    MkaviOptions result;
    result.movie = DemoMovie();
    std::vector<AudioTrack> tracks;
    bool videoGiven = false;
    uint16_t videoLanguage = 0;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.compare(0, 2, "--") != 0) {
            if (!result.outPath.empty()) { *error = "more than one output file: " + arg; return false; }
            result.outPath = arg;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        if (name == "--video") {
            unsigned long language = 0;
            if (hasValue && !ParseUnsigned(value, 0xFFFF, &language)) {
                *error = "bad video language: " + value;
                return false;
            }
            videoGiven = true;
            videoLanguage = static_cast<uint16_t>(language);
            continue;
        }
        if (name != "--seconds" && name != "--track" && name != "--info" && name != "--junk" &&
            name != "--chunk-ms") {
            *error = "unknown option: " + name;
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) { *error = name + " needs a value"; return false; }
            value = args[++i];
        }
        unsigned long number = 0;
        if (name == "--seconds") {
            if (!ParseNonNegative(value, &result.movie.seconds)) {
                *error = "bad seconds: " + value;
                return false;
            }
        } else if (name == "--track") {
            AudioTrack track;
            if (!ParseTrack(value, &track)) {
                *error = "bad track (RATE:CHANNELS:BITS:TONE[:LANG[:NAME]]): " + value;
                return false;
            }
            tracks.push_back(track);
        } else if (name == "--info") {
            size_t sep = value.find('=');
            if (sep != 4) { *error = "bad tag (ID=VALUE, ID of 4 characters): " + value; return false; }
            SetInfo(result.movie.info, value.substr(0, 4), value.substr(5));
        } else if (name == "--junk") {
            if (!ParseUnsigned(value, 16u * 1024 * 1024, &number)) {
                *error = "bad junk size: " + value;
                return false;
            }
            result.movie.junkBeforeHeaders = static_cast<uint32_t>(number);
        } else {
            if (!ParseUnsigned(value, 10000, &number) || number == 0) {
                *error = "bad chunk duration: " + value;
                return false;
            }
            result.movie.chunkMs = static_cast<uint32_t>(number);
        }
    }
    if (result.outPath.empty()) { *error = "no output file"; return false; }
    if (!tracks.empty()) {
        result.movie.audio = tracks;
        result.movie.hasVideo = videoGiven;
    } else if (videoGiven) {
        result.movie.hasVideo = true;
    }
    if (videoGiven) result.movie.video.language = videoLanguage;
    *options = result;
    return true;
}

}  // namespace avi
