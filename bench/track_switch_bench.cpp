// A track switch while a movie plays in a real graph of Wine's (file source,
// AVI splitter, the switcher, a Sample Grabber and Null Renderers) against a
// plain stop, seek and run of the same graph. A switch is exactly that graph
// work and the change of the active input, so it may cost at most a tenth more.
//
// Each restart is timed until the graph runs again, as a player waits for it,
// and starts from a graph that has played for a moment: Wine's graph can hang
// in Stop when restarts follow each other at once. A watchdog ends the bench
// with a failed figure should it hang all the same.
#include "bench/BenchKit.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/SplitterGraph.h"
#include "tests/kit/ToneMovie.h"
#include <algorithm>
#include <dshow.h>
#include <memory>
#include <vector>

using namespace qxbench;
using qxtest::ComRef;

namespace {

const char* kName = "track switch: Enable on a running graph vs stop, seek and run";
const int kMaxRounds = 61;
const DWORD kSettleMs = 150;
const DWORD kHangMs = 30000;
const Aim kAim = Aim::AtMost(1.10);

volatile LONG g_progress = 0;

DWORD WINAPI Watchdog(void*)
{
    for (;;) {
        LONG seen = g_progress;
        Sleep(kHangMs);
        if (seen == g_progress) {
            PrintFigure(FailedFigure(kName, kAim, "Wine's filter graph hung in a restart"));
            fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 1);
        }
    }
}

struct PlayingMovie {
    std::unique_ptr<qxtest::ToneMovie> movie;
    ComRef<IBaseFilter> switcher;
    ComRef<IAMStreamSelect> select;
    qxtest::SplitterGraph graph;
    LONG active = 0;
    std::string error;

    ~PlayingMovie()
    {
        select.Reset();
        graph.Release();
    }

    bool Build()
    {
        avi::Movie m;
        m.seconds = 240.0;  // long enough that the bench never plays it to the end
        m.hasVideo = true;
        m.audio = {qxtest::ToneTrack(44100, 2, 440.0), qxtest::ToneTrack(48000, 1, 660.0)};
        movie.reset(new qxtest::ToneMovie(m));
        if (!movie->Written())
            return Fail("the movie could not be written");
        qxtest::ModuleUnderTest& module = qxtest::ModuleUnderTest::Instance();
        if (!module.Loaded())
            return Fail("QXSwitch.ax could not be loaded");
        switcher = module.CreateSwitcher();
        select = switcher.As<IAMStreamSelect>(IID_IAMStreamSelect);
        if (!select)
            return Fail("no switcher with stream selection");
        std::string step;
        if (FAILED(graph.Build(switcher.Get(), movie->Path(), {{44100, 2}, {48000, 1}}, &step)))
            return Fail("building the graph: " + step);
        DWORD count = 0;
        if (FAILED(select->Count(&count)) || count != 2)
            return Fail("the switcher does not list two tracks");
        if (FAILED(graph.Run()) || !Running())
            return Fail("the graph does not run");
        return true;
    }

    bool Fail(const std::string& why)
    {
        error = why;
        return false;
    }

    bool Running()
    {
        OAFilterState state = State_Stopped;
        HRESULT hr = graph.Control()->GetState(10000, &state);
        InterlockedIncrement(&g_progress);
        return hr == S_OK && state == State_Running;
    }

    // To the other track.
    bool Switch()
    {
        active = 1 - active;
        return select->Enable(active, AMSTREAMSELECTENABLE_ENABLE) == S_OK && Running();
    }

    // What a switch asks of the graph, without the switch.
    bool Restart()
    {
        LONGLONG position = 0;
        if (FAILED(graph.Seeking()->GetCurrentPosition(&position)))
            return false;
        graph.Control()->Stop();
        graph.Seeking()->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        return SUCCEEDED(graph.Control()->Run()) && Running();
    }
};

// The median over rounds of the ratio of the two restarts' times in a round.
bool Measure(PlayingMovie& playing, int rounds, Figure* figure, std::string* why)
{
    std::vector<double> ratios, enableMs, plainMs;
    for (int round = 0; round <= rounds; round++) {
        // Which of the two goes first alternates, so that neither is always
        // the one that restarts a graph the other has just restarted.
        double enable = 0, plain = 0;
        for (int turn = 0; turn < 2; turn++) {
            bool switching = (turn == 0) == (round % 2 == 0);
            Sleep(kSettleMs);
            double start = NowMs();
            if (switching ? !playing.Switch() : !playing.Restart()) {
                *why = switching ? "Enable did not switch the running graph" : "the graph did not restart";
                return false;
            }
            (switching ? enable : plain) = NowMs() - start;
        }
        if (round == 0)
            continue;  // warming up
        enableMs.push_back(enable);
        plainMs.push_back(plain);
        ratios.push_back(enable / plain);
    }
    figure->name = kName;
    figure->aim = kAim;
    figure->ratio = Median(ratios);
    figure->detail = Format("Enable %.2f ms / stop, seek, run %.2f ms, median of %d rounds", Median(enableMs),
                            Median(plainMs), rounds);
    return true;
}

}  // namespace

int main()
{
    qxtest::ScopedCom com;
    RunSettings settings = RunSettings::FromEnvironment();
    int rounds = std::min(settings.rounds, kMaxRounds);
    HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
    if (watchdog)
        CloseHandle(watchdog);

    PlayingMovie playing;
    if (!playing.Build()) {
        PrintFigure(FailedFigure(kName, kAim, playing.error));
        return 1;
    }
    Figure figure;
    std::string why;
    if (!Measure(playing, rounds, &figure, &why)) {
        PrintFigure(FailedFigure(kName, kAim, why));
        return 1;
    }
    PrintFigure(figure);
    return 0;
}
