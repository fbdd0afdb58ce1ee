// Track switching in a real graph of Wine's DirectShow while it plays: File
// Source (Async), Wine's AVI splitter, the switcher, and a Sample Grabber with
// a Null Renderer in the audio renderer's place. Tracks are told apart by
// what they sound like: tone and channel layout, never by pin position.
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/HResult.h"
#include "tests/kit/MediaTypes.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/SplitterGraph.h"
#include "tests/kit/ToneMovie.h"

#include <gtest/gtest.h>
#include <mmreg.h>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qxtest {
namespace {

const double kFirstTone = 440.0;   // track 1: 44.1 kHz stereo
const double kSecondTone = 660.0;  // track 2: 48 kHz mono
const DWORD kWaitMs = 10000;       // for audio that must come; far beyond what it takes

// Stereo tracks carry the same tone in both channels; mono data read as
// stereo pairs do not: the two tracks' buffers are told apart by that alone.
bool HasEqualChannelPairs(const std::vector<BYTE>& bytes)
{
    if (bytes.size() < 4)
        return false;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        if (bytes[i] != bytes[i + 2] || bytes[i + 1] != bytes[i + 3])
            return false;
    }
    return true;
}

double ToneOf(const std::vector<LoggedSample>& samples, size_t from, size_t to, DWORD rate, WORD channels)
{
    std::vector<BYTE> bytes;
    for (size_t i = from; i < to && i < samples.size(); i++)
        bytes.insert(bytes.end(), samples[i].bytes.begin(), samples[i].bytes.end());
    return avi::MeasureToneHz(bytes.data(), bytes.size(), rate, channels, 16);
}

bool NearTone(double measured, double expected)
{
    return std::fabs(measured - expected) <= expected * 0.02;
}

class SwitchingWhilePlaying : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A hang in Wine's graph names the case and prints every thread's stack.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        watchdog_.reset(new CaseWatchdog(std::string(test->test_suite_name()) + "." + test->name(), 90000));
        ASSERT_HR(S_OK, com_.Result());
        module_ = &ModuleUnderTest::Instance();
        ASSERT_TRUE(module_->Loaded());
        avi::Movie movie;
        movie.seconds = 8.0;
        // A movie: its video keeps the graph's time while no track is heard.
        movie.hasVideo = true;
        movie.audio = {ToneTrack(44100, 2, kFirstTone), ToneTrack(48000, 1, kSecondTone)};
        movie_.reset(new ToneMovie(movie));
        ASSERT_TRUE(movie_->Written()) << movie_->Error();

        HRESULT hr = E_FAIL;
        switcher_ = module_->CreateSwitcher(&hr);
        ASSERT_HR(S_OK, hr);
        select_ = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
        ASSERT_TRUE(select_);
        std::string step;
        hr = graph_.Build(switcher_.Get(), movie_->Path(), {{44100, 2}, {48000, 1}}, &step);
        ASSERT_HR(S_OK, hr) << "building the graph: " << step;
        DWORD count = 0;
        ASSERT_HR(S_OK, select_->Count(&count));
        ASSERT_EQ(2u, count);
    }
    void TearDown() override
    {
        select_.Reset();
        graph_.Release();
        if (switcher_) {
            EXPECT_EQ(0u, switcher_.ReleaseAndCount()) << "the switcher outlived its graph";
        }
        EXPECT_EQ(0u, graph_.Log().References()) << "the grabber kept the sample callback";
        if (module_) {
            EXPECT_HR(S_OK, module_->CanUnloadNow());
        }
    }

    // Plays until at least `count` more samples have come.
    void PlayOn(size_t count)
    {
        size_t from = graph_.Log().Count();
        for (size_t i = 0; i < count; i++)
            ASSERT_TRUE(graph_.Log().WaitBeyond(from + i, kWaitMs)) << "the audio stopped coming";
    }

    std::unique_ptr<CaseWatchdog> watchdog_;
    ScopedCom com_;
    ModuleUnderTest* module_ = nullptr;
    std::unique_ptr<ToneMovie> movie_;
    ComRef<IBaseFilter> switcher_;
    ComRef<IAMStreamSelect> select_;
    SplitterGraph graph_;
};

TEST_F(SwitchingWhilePlaying, EnableSwitchesTheHeardTrackAtThePositionItHad)
{
    ASSERT_HR(S_OK, graph_.Run());
    PlayOn(10);
    std::vector<LoggedSample> before = graph_.Log().Samples();
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(HasEqualChannelPairs(before.back().bytes));
    EXPECT_TRUE(NearTone(ToneOf(before, 1, before.size(), 44100, 2), kFirstTone));

    // The time is taken around both readings of the position: a thread that
    // a busy machine holds up between them must not make the graph seem to
    // run ahead of the clock.
    LARGE_INTEGER frequency, switchStart, switchEnd;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&switchStart);
    LONGLONG positionBefore = graph_.Position();
    size_t switchedAt = graph_.Log().Count();
    ASSERT_HR(S_OK, select_->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
    LONGLONG positionAfter = graph_.Position();
    QueryPerformanceCounter(&switchEnd);
    PlayOn(10);

    std::vector<LoggedSample> samples = graph_.Log().Samples();
    // Samples of the first track may still have been on their way when the
    // switch began; the first one of the second track carries its type.
    size_t first = switchedAt;
    while (first < samples.size() && HasEqualChannelPairs(samples[first].bytes)) {
        EXPECT_FALSE(samples[first].hasMediaType);
        first++;
    }
    ASSERT_LT(first, samples.size());
    ASSERT_TRUE(samples[first].hasMediaType) << "the first sample of the second track has no type";
    EXPECT_TRUE(MediaTypesEqual(PcmType(48000, 1, 16), samples[first].mediaType));
    for (size_t i = first + 1; i < samples.size(); i++) {
        EXPECT_FALSE(samples[i].hasMediaType) << "sample " << i;
        EXPECT_FALSE(HasEqualChannelPairs(samples[i].bytes)) << "sample " << i << " is the first track's";
    }
    double heard = ToneOf(samples, first, samples.size(), 48000, 1);
    EXPECT_TRUE(NearTone(heard, kSecondTone)) << heard << " Hz";

    // The graph goes on from where it was: not from the beginning, and not
    // further on than the time the switch itself took.
    const LONGLONG tookUnits = (switchEnd.QuadPart - switchStart.QuadPart) * 10000000 / frequency.QuadPart;
    const LONGLONG slack = 10000;  // a millisecond, for the rounding of positions
    EXPECT_GT(positionBefore, 0);
    EXPECT_GE(positionAfter, positionBefore - slack);
    EXPECT_LE(positionAfter, positionBefore + tookUnits + slack);
    // The second track's samples are stamped from the switch point, as the
    // first track's would be: the renderer plays them at once, not after a
    // wait as long as the time already played.
    ASSERT_TRUE(samples[first].timed);
    EXPECT_GE(samples[first].start, 0);
    EXPECT_LT(samples[first].start, slack);
}

TEST_F(SwitchingWhilePlaying, EnablingTheFreeInputSilencesTheOutputAndATrackBringsTheSoundBack)
{
    ASSERT_HR(S_OK, graph_.Run());
    PlayOn(5);
    // The entry past the two tracks is the free input, the mute input by now.
    // The first track's last samples may still come before the switch's stop,
    // and the priming sample before Enable returns: it is looked for from here.
    size_t seen = graph_.Log().Count();
    ASSERT_HR(S_OK, select_->Enable(2, AMSTREAMSELECTENABLE_ENABLE));
    // One sample of the first input, cut to a byte at time 0, lets the renderer
    // start the clock; then nothing, however long the graph runs on.
    size_t mutedFrom = SIZE_MAX;
    while (mutedFrom == SIZE_MAX && graph_.Log().WaitBeyond(seen, kWaitMs)) {
        const std::vector<LoggedSample> arrived = graph_.Log().Samples();
        for (; seen < arrived.size() && mutedFrom == SIZE_MAX; seen++) {
            if (arrived[seen].bytes.size() == 1)
                mutedFrom = seen;
        }
    }
    ASSERT_NE(SIZE_MAX, mutedFrom) << "no priming sample came";
    size_t silentFrom = mutedFrom + 1;
    EXPECT_FALSE(graph_.Log().WaitBeyond(silentFrom, 1000)) << "audio passed while the mute input was active";
    const LoggedSample priming = graph_.Log().Samples()[mutedFrom];
    EXPECT_EQ(1u, priming.bytes.size());
    EXPECT_TRUE(priming.timed && priming.start == 0 && priming.stop == 1);
    OAFilterState state = State_Stopped;
    ASSERT_HR(S_OK, graph_.Control()->GetState(1000, &state)) << "the graph waits for audio";
    EXPECT_EQ(State_Running, state);

    ASSERT_HR(S_OK, select_->Enable(0, AMSTREAMSELECTENABLE_ENABLE));
    PlayOn(5);
    std::vector<LoggedSample> samples = graph_.Log().Samples();
    ASSERT_GT(samples.size(), silentFrom);
    const LoggedSample& back = samples[silentFrom];
    ASSERT_TRUE(back.hasMediaType);
    EXPECT_TRUE(MediaTypesEqual(PcmType(44100, 2, 16), back.mediaType));
    for (size_t i = silentFrom; i < samples.size(); i++)
        EXPECT_TRUE(HasEqualChannelPairs(samples[i].bytes)) << "sample " << i << " is not the first track's";
    double heard = ToneOf(samples, silentFrom, samples.size(), 44100, 2);
    EXPECT_TRUE(NearTone(heard, kFirstTone)) << heard << " Hz";
}

}  // namespace
}  // namespace qxtest
