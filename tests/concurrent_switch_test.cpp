// Two switches at once against a running graph whose every track pushes from
// a thread of its own, as when the property page and a player's menu switch
// together: each switch stops, seeks and restarts the graph, and two of them
// interleaved would leave it stopped (the second reads the state the first
// made) or paused. Every switch completes, the graph ends running, the
// active track is one of the last ones asked for, and its samples flow. On a
// scripted graph, which writes down every call, the two callers' switches
// follow each other whole: no switch's stop, seek and run comes between
// another's.
#include "include/ISwitcherControl.h"
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/ScriptedGraph.h"
#include "tests/kit/SwitcherFixture.h"

#include <atomic>
#include <functional>
#include <thread>

namespace qxtest {
namespace {

// Only a hang takes this long.
const DWORD kCaseDeadlineMs = 60000;
const int kSwitchesPerCaller = 12;
// A scripted graph's switch takes microseconds: many, so that they meet.
const int kScriptedSwitchesPerCaller = 2000;

const std::vector<CMediaType>& Tracks()
{
    static const std::vector<CMediaType> tracks = {PcmType(44100, 2, 16), PcmType(22050, 1, 16),
                                                   PcmType(48000, 2, 16)};
    return tracks;
}

struct CallerResult {
    int failures = 0;
    HRESULT lastFailure = S_OK;
    LONG lastAsked = -1;
};

TEST_F(SwitcherTest, TwoCallersSwitchingAtOnceLeaveTheGraphRunningOnAnAskedTrack)
{
    CaseWatchdog watchdog("two callers switching at once", kCaseDeadlineMs);
    ComRef<TestSource> source = TestSource::Create(Tracks(), InsistsOnItsAllocators());
    ASSERT_TRUE(source);
    ASSERT_HR(S_OK, AddFilter(source.Get(), L"Own allocators"));
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    TestSink* sink = AddSink();
    ASSERT_TRUE(sink);
    for (int i = 0; i < source->PinCount(); i++) {
        ASSERT_HR(S_OK, ConnectToFreeInput(source->PinRef(i).Get())) << "track " << i;
        if (i == 0) {
            ASSERT_HR(S_OK, ConnectOutput(sink));
        }
    }
    ComRef<IAMStreamSelect> select = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
    ComRef<ISwitcherControl> control = switcher_.As<ISwitcherControl>(IID_ISwitcherControl);
    ASSERT_TRUE(select);
    ASSERT_TRUE(control);
    DWORD count = 0;
    ASSERT_HR(S_OK, select->Count(&count));
    ASSERT_EQ(Tracks().size(), count);
    source->SetPushing(true);
    watchdog.Step("Run");
    ASSERT_HR(S_OK, Graph().Run());

    // One caller through IAMStreamSelect, the other through ISwitcherControl,
    // each on a thread of its own, asking for tracks in different orders.
    watchdog.Step("two callers switching");
    std::atomic<bool> go{false};
    CallerResult viaSelect, viaControl;
    auto caller = [&go](CallerResult* result, const std::function<HRESULT(LONG)>& switchTo, int first) {
        while (!go.load())
            std::this_thread::yield();
        for (int n = 0; n < kSwitchesPerCaller; n++) {
            LONG track = (first + n) % 3;
            HRESULT hr = switchTo(track);
            result->lastAsked = track;
            if (FAILED(hr)) {
                result->failures++;
                result->lastFailure = hr;
            }
        }
    };
    IAMStreamSelect* rawSelect = select.Get();
    ISwitcherControl* rawControl = control.Get();
    std::thread a(caller, &viaSelect,
                  [rawSelect](LONG track) { return rawSelect->Enable(track, AMSTREAMSELECTENABLE_ENABLE); }, 0);
    std::thread b(caller, &viaControl, [rawControl](LONG track) { return rawControl->SelectTrack(track); }, 2);
    go = true;
    a.join();
    b.join();

    EXPECT_EQ(0, viaSelect.failures) << "a switch through IAMStreamSelect failed: " << HrText(viaSelect.lastFailure);
    EXPECT_EQ(0, viaControl.failures) << "a switch through ISwitcherControl failed: " << HrText(viaControl.lastFailure);

    watchdog.Step("checking the graph");
    ComRef<IMediaControl> media;
    ASSERT_HR(S_OK, Graph().Builder()->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(media.Put())));
    OAFilterState state = State_Stopped;
    EXPECT_HR(S_OK, media->GetState(5000, &state));
    EXPECT_EQ(State_Running, state) << "the switches interleaved their stop and run";
    FILTER_STATE switcherState = State_Stopped;
    EXPECT_HR(S_OK, switcher_->GetState(0, &switcherState));
    EXPECT_EQ(State_Running, switcherState);

    const LONG active = control->GetActiveTrack();
    EXPECT_TRUE(active == viaSelect.lastAsked || active == viaControl.lastAsked)
        << "track " << active << " plays; the callers last asked for " << viaSelect.lastAsked << " and "
        << viaControl.lastAsked;
    DWORD flags = 0;
    ASSERT_HR(S_OK, select->Info(active, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(flags & AMSTREAMSELECTINFO_ENABLED);

    // The track that plays still streams.
    watchdog.Step("waiting for the active track's samples");
    ASSERT_TRUE(active >= 0 && active < source->PinCount());
    TestSourcePin* playing = source->Pin(active);
    const long before = playing->AcceptedSinceStart();
    bool flowing = false;
    for (int waited = 0; waited < 10000 && !flowing; waited++) {
        flowing = playing->AcceptedSinceStart() > before;
        if (!flowing)
            Sleep(1);
    }
    EXPECT_TRUE(flowing) << "track " << active << "'s samples are not taken";
    watchdog.Step("Stop");
    ASSERT_HR(S_OK, Graph().Stop());
    source->SetPushing(false);
}

// The calls of one switch on a running graph, in order.
const char* const kOneSwitch[] = {"GetCurrentPosition", "GetState 10", "Stop", "SetPositions 15000000/abs -/none",
                                  "Run"};

TEST_F(SwitcherTest, TwoCallersSwitchingAtOnceDoNotInterleaveTheirCalls)
{
    CaseWatchdog watchdog("two callers switching at once on a scripted graph", kCaseDeadlineMs);
    TestSource* source = AddSource({PcmType(44100, 2, 16), PcmType(48000, 1, 16), PcmType(22050, 1, 16)});
    ASSERT_TRUE(source);
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    for (int i = 0; i < 3; i++)
        ASSERT_HR(S_OK, ConnectToFreeInput(source, i));
    ASSERT_HR(S_OK, ConnectOutput(AddSink()));
    ComRef<IAMStreamSelect> select = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
    ComRef<ISwitcherControl> control = switcher_.As<ISwitcherControl>(IID_ISwitcherControl);
    ASSERT_TRUE(select && control);
    DWORD count = 0;
    ASSERT_HR(S_OK, select->Count(&count));
    // Streamed once, so that the switcher takes switches.
    ASSERT_HR(S_OK, Graph().Pause());
    ASSERT_HR(S_OK, Graph().Stop());
    ScriptedGraphOptions options;
    options.position = 15000000;
    ComRef<ScriptedGraph> scripted = ScriptedGraph::Create(options);
    ASSERT_TRUE(scripted);
    ASSERT_HR(S_OK, switcher_->JoinFilterGraph(scripted.Get(), L"Switcher"));

    // Each caller asks for another track each time, so every switch of its
    // own moves; the other caller may have got there first.
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    auto caller = [&go, &failures](const std::function<HRESULT(LONG)>& switchTo, int first) {
        while (!go.load())
            std::this_thread::yield();
        for (int n = 0; n < kScriptedSwitchesPerCaller; n++) {
            if (FAILED(switchTo((first + n) % 3)))
                failures++;
        }
    };
    IAMStreamSelect* rawSelect = select.Get();
    ISwitcherControl* rawControl = control.Get();
    std::thread a(caller, [rawSelect](LONG track) { return rawSelect->Enable(track, AMSTREAMSELECTENABLE_ENABLE); },
                  1);
    std::thread b(caller, [rawControl](LONG track) { return rawControl->SelectTrack(track); }, 2);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(0, failures.load());

    std::vector<std::string> calls = scripted->Calls();
    const size_t group = sizeof(kOneSwitch) / sizeof(kOneSwitch[0]);
    EXPECT_FALSE(calls.empty());
    EXPECT_EQ(0u, calls.size() % group) << calls.size() << " calls";
    for (size_t i = 0; i < calls.size(); i++)
        ASSERT_EQ(kOneSwitch[i % group], calls[i]) << "call " << i << ": switches interleaved";
    EXPECT_EQ(State_Running, scripted->State());

    EXPECT_HR(S_OK, switcher_->JoinFilterGraph(Graph().Builder(), L"Switcher"));
    EXPECT_EQ(0u, scripted.ReleaseAndCount()) << "the switcher kept a reference to the graph";
}

}  // namespace
}  // namespace qxtest
