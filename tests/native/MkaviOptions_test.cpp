/*
 * Checks the command line parser of the AVI maker. Lists of arguments go through ParseMkaviArgs,
 * and Describe flattens the resulting movie into one line of text, so a case is just arguments and
 * a string. Accepted lines must also give a movie that BuildAvi turns into a non-empty result;
 * refused ones must return false and leave an error text.
 */
#include "tools/avi/MkaviOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A movie as one line: seconds, video, tracks, tags, chunking.
std::string Describe(const avi::Movie& m)
{
    char text[200];
    std::snprintf(text, sizeof text, "%gs", m.seconds);
    std::string s = text;
    if (m.hasVideo) {
        std::snprintf(text, sizeof text, " video 0x%x", m.video.language);
        s += text;
    }
    for (const avi::AudioTrack& t : m.audio) {
        // A name and its colon are printed only if there is a name: "[44100:2:16:440:0x0]" is a
        // track with language 0 and no name.
        std::snprintf(text, sizeof text, " [%u:%u:%u:%g:0x%x%s%s]", t.sampleRate, t.channels,
                      t.bitsPerSample, t.toneHz, t.language, t.name.empty() ? "" : ":",
                      t.name.c_str());
        s += text;
    }
    for (const avi::InfoTag& tag : m.info) s += " " + tag.id + "=" + tag.value;
    if (m.junkBeforeHeaders) s += " junk " + std::to_string(m.junkBeforeHeaders);
    // A value of 100 is left out, so an expected line without "chunk" also asserts that chunkMs is
    // 100.
    if (m.chunkMs != 100) s += " chunk " + std::to_string(m.chunkMs);
    return s;
}

const char kDemo[] =
    "4s video 0x409 [44100:2:16:440:0x409:English] [48000:1:16:660:0x407:German]"
    " [22050:2:16:880:0x40c:French] INAM=QXSwitch demo IART=Norvane";

struct GoodCase { std::vector<std::string> args; const char* expected; };

TEST(ParseMkaviArgs, AcceptedCommandLines)
{
    // The first --track drops the demo's tracks and its video, while length and tags stay; --video
    // brings the video back, with language 0 in its bare form. Only the first five colons split a
    // track, so "Eng:lish" keeps its colon. A known tag id is replaced in its place and a new one
    // goes to the end.
    const GoodCase cases[] = {
        {{"out.avi"}, kDemo},
        {{"out.avi", "--seconds", "1.5"},
         "1.5s video 0x409 [44100:2:16:440:0x409:English] [48000:1:16:660:0x407:German]"
         " [22050:2:16:880:0x40c:French] INAM=QXSwitch demo IART=Norvane"},
        {{"--track", "8000:1:8:300", "out.avi"}, "4s [8000:1:8:300:0x0] INAM=QXSwitch demo IART=Norvane"},
        {{"out.avi", "--track=48000:2:16:660:0x407", "--track", "44100:1:16:440:1033:Eng:lish",
          "--video=0x40c", "--seconds=2"},
         "2s video 0x40c [48000:2:16:660:0x407] [44100:1:16:440:0x409:Eng:lish]"
         " INAM=QXSwitch demo IART=Norvane"},
        {{"out.avi", "--track", "44100:2:16:440", "--video"},
         "4s video 0x0 [44100:2:16:440:0x0] INAM=QXSwitch demo IART=Norvane"},
        {{"out.avi", "--info", "INAM=Other", "--info", "ICOP=(c) x=y", "--junk", "5000",
          "--chunk-ms", "40"},
         "4s video 0x409 [44100:2:16:440:0x409:English] [48000:1:16:660:0x407:German]"
         " [22050:2:16:880:0x40c:French] INAM=Other IART=Norvane ICOP=(c) x=y junk 5000 chunk 40"},
        {{"out.avi", "--video=0"},
         "4s video 0x0 [44100:2:16:440:0x409:English] [48000:1:16:660:0x407:German]"
         " [22050:2:16:880:0x40c:French] INAM=QXSwitch demo IART=Norvane"},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        avi::MkaviOptions options;
        std::string error;
        // ASSERT leaves the whole test, as the options of a refused line are not worth comparing.
        ASSERT_TRUE(avi::ParseMkaviArgs(c.args, &options, &error)) << error;
        EXPECT_EQ("out.avi", options.outPath);
        EXPECT_EQ(c.expected, Describe(options.movie));
        EXPECT_FALSE(avi::BuildAvi(options.movie).empty());
    }
}

TEST(ParseMkaviArgs, RefusedCommandLinesSayWhy)
{
    // Several rows sit just past a limit: 0x10000 needs 17 bits, INAME has five characters instead
    // of four, and a chunk length of 0 is refused.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--seconds", "2"},
        {"a.avi", "b.avi"},
        {"out.avi", "--seconds"},
        {"out.avi", "--seconds", "-1"},
        {"out.avi", "--seconds", "2s"},
        {"out.avi", "--seconds", "inf"},
        {"out.avi", "--track", "44100:2:16"},
        {"out.avi", "--track", "44100:2:24:440"},
        {"out.avi", "--track", "0:2:16:440"},
        {"out.avi", "--track", "44100:0:16:440"},
        {"out.avi", "--track", "44100:2:16:-440"},
        {"out.avi", "--track", "44100:2:16:440:0x10000"},
        {"out.avi", "--track", "44100:2:16:440:-1"},
        {"out.avi", "--track", "44100 :2:16:440"},
        {"out.avi", "--video=English"},
        {"out.avi", "--info", "INAME=x"},
        {"out.avi", "--info", "INAM"},
        {"out.avi", "--junk", "99999999999"},
        {"out.avi", "--chunk-ms", "0"},
        {"out.avi", "--frobnicate"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        avi::MkaviOptions options;
        std::string error;
        EXPECT_FALSE(avi::ParseMkaviArgs(args, &options, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
