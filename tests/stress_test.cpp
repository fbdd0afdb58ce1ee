// Many threads at once against the module: filters made and destroyed through
// the class factory on eight threads while two others search and walk the
// instance table; and tracks switched in a tight loop on a running graph
// while another thread reads the media content and the control interface.
// Nothing may crash, nothing may deadlock (a watchdog ends the program), and
// the table and the graph are sound afterwards.
#include "include/ISwitcherControl.h"
#include "tests/kit/FreeRunningGraph.h"
#include "tests/kit/HResult.h"
#include "tests/kit/MediaTypes.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/SwitcherIds.h"
#include "tests/kit/TestGraph.h"
#include "tests/kit/TestSink.h"
#include "tests/kit/TestSource.h"
#include "tests/kit/Watchdog.h"
#include "Unknown.h"

#include <atomic>
#include <control.h>
#include <qnetwork.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace qxtest {
namespace {

const int kTableSize = 1024;
const int kMakerThreads = 8;
const int kMakerRounds = 3000;
const int kFiltersPerRound = 4;  // held at once by each maker
const int kSwitches = 50;
// Far beyond what the work takes; only a deadlock reaches it.
const DWORD kWatchdogMs = 60000;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// What a thread saw go wrong; the test checks the counts once the threads are done.
struct Faults {
    std::atomic<int> failedCreations{0};
    std::atomic<int> notListedOnce{0};
    std::atomic<int> lastReleaseNotZero{0};
    std::atomic<int> foundUnknownPath{0};
    std::atomic<int> firstEntryMoved{0};
};

class ModuleStress : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_HR(S_OK, com_.Result());
        module_ = &ModuleUnderTest::Instance();
        ASSERT_TRUE(module_->Loaded()) << Narrow(module_->LoadError());
        HMODULE handle = GetModuleHandleW(module_->Path().c_str());
        ASSERT_TRUE(handle);
        list_ = reinterpret_cast<PFN_GetInstanceList>(
            reinterpret_cast<void*>(GetProcAddress(handle, "GetInstanceList")));
        find_ = reinterpret_cast<PFN_GetInstance>(reinterpret_cast<void*>(GetProcAddress(handle, "GetInstance")));
        ASSERT_TRUE(list_ && find_);
        ASSERT_EQ(0, ListedCount()) << "the table is not empty at the start";
    }
    void TearDown() override
    {
        if (list_) {
            EXPECT_EQ(0, ListedCount()) << "destroyed filters are still listed";
        }
        EXPECT_EQ(0, CUnknown::ActiveObjects()) << "test filters still alive";
        if (module_) {
            EXPECT_HR(S_OK, module_->CanUnloadNow());
        }
    }

    int ListedCount()
    {
        ISwitcherControl** table = list_();
        int listed = 0;
        for (int i = 0; i < kTableSize; i++)
            listed += table[i] ? 1 : 0;
        return listed;
    }
    int TimesListed(ISwitcherControl* control)
    {
        ISwitcherControl** table = list_();
        int times = 0;
        for (int i = 0; i < kTableSize; i++)
            times += table[i] == control ? 1 : 0;
        return times;
    }

    // Makes and destroys filters, several at a time, released in an order that
    // changes from round to round, and checks that each is listed exactly once.
    void MakeAndDestroy(IClassFactory* factory, int thread, Faults* faults)
    {
        ScopedCom com;
        for (int round = 0; round < kMakerRounds; round++) {
            ComRef<IBaseFilter> filters[kFiltersPerRound];
            for (ComRef<IBaseFilter>& filter : filters) {
                if (FAILED(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid())) || !filter) {
                    faults->failedCreations++;
                    continue;
                }
                ComRef<ISwitcherControl> control = filter.As<ISwitcherControl>(kIidSwitcherControl);
                if (!control || TimesListed(control.Get()) != 1)
                    faults->notListedOnce++;
            }
            bool backwards = (round + thread) % 2 != 0;
            for (int i = 0; i < kFiltersPerRound; i++) {
                ComRef<IBaseFilter>& filter = filters[backwards ? kFiltersPerRound - 1 - i : i];
                if (filter && filter.ReleaseAndCount() != 0)
                    faults->lastReleaseNotZero++;
            }
        }
    }

    // Searches for paths that no filter has and walks the whole table until told to stop.
    void SearchAndWalk(const std::atomic<bool>* stop, ISwitcherControl* first, Faults* faults, long* walks)
    {
        const wchar_t* const unknown[] = {L"C:\\Movies\\nowhere.avi", L"", L"\\\\server\\share\\film.avi"};
        long count = 0;
        while (!stop->load()) {
            for (const wchar_t* path : unknown) {
                if (find_(path) != nullptr)
                    faults->foundUnknownPath++;
            }
            if (find_(nullptr) != nullptr)
                faults->foundUnknownPath++;
            ISwitcherControl** table = list_();
            volatile int listed = 0;
            for (int i = 0; i < kTableSize; i++)
                listed = listed + (table[i] ? 1 : 0);
            // The filter made before the others keeps the first entry throughout.
            if (table[0] != first)
                faults->firstEntryMoved++;
            count++;
        }
        *walks = count;
    }

    ScopedCom com_;
    ModuleUnderTest* module_ = nullptr;
    PFN_GetInstanceList list_ = nullptr;
    PFN_GetInstance find_ = nullptr;
};

TEST_F(ModuleStress, FiltersMadeAndDestroyedOnEightThreadsWhileTheTableIsSearchedAndWalked)
{
    ComRef<IClassFactory> factory;
    ASSERT_HR(S_OK, module_->GetClassObject(kClsidSwitcher, IID_IClassFactory, factory.PutVoid()));
    ComRef<IBaseFilter> first = module_->CreateSwitcher();
    ASSERT_TRUE(first);
    ComRef<ISwitcherControl> firstControl = first.As<ISwitcherControl>(kIidSwitcherControl);
    ASSERT_TRUE(firstControl);
    ASSERT_EQ(firstControl.Get(), list_()[0]);

    Faults faults;
    long walks[2] = {0, 0};
    {
        Watchdog watchdog(kWatchdogMs, "making filters while the table is walked");
        std::atomic<bool> stop{false};
        std::vector<std::thread> readers;
        for (long& count : walks)
            readers.emplace_back([&, this] {
                ScopedCom com;
                SearchAndWalk(&stop, firstControl.Get(), &faults, &count);
            });
        std::vector<std::thread> makers;
        for (int t = 0; t < kMakerThreads; t++)
            makers.emplace_back([&, this, t] { MakeAndDestroy(factory.Get(), t, &faults); });
        for (std::thread& maker : makers)
            maker.join();
        stop.store(true);
        for (std::thread& reader : readers)
            reader.join();
    }

    EXPECT_EQ(0, faults.failedCreations.load());
    EXPECT_EQ(0, faults.notListedOnce.load()) << "a live filter was not in the table exactly once";
    EXPECT_EQ(0, faults.lastReleaseNotZero.load());
    EXPECT_EQ(0, faults.foundUnknownPath.load()) << "GetInstance found a path that no filter has";
    EXPECT_EQ(0, faults.firstEntryMoved.load()) << "the first filter's entry changed under the others";
    EXPECT_GT(walks[0], 0);
    EXPECT_GT(walks[1], 0);
    EXPECT_EQ(1, ListedCount()) << "only the first filter is left";

    firstControl.Reset();
    EXPECT_EQ(0u, first.ReleaseAndCount());
    factory.Reset();
}

// Two PCM tracks from a test source whose pins a thread of its own keeps
// pushing, as a splitter's streaming threads do, the switcher, and a
// recording sink, in Wine's filter graph without a clock.
class SwitchingUnderLoad : public ModuleStress {
protected:
    void SetUp() override
    {
        ModuleStress::SetUp();
        if (HasFatalFailure())
            return;
        HRESULT hr = E_FAIL;
        switcher_ = module_->CreateSwitcher(&hr);
        ASSERT_HR(S_OK, hr);
        select_ = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
        control_ = switcher_.As<ISwitcherControl>(kIidSwitcherControl);
        content_ = switcher_.As<IAMMediaContent>(IID_IAMMediaContent);
        ASSERT_TRUE(select_ && control_ && content_);
        source_ = TestSource::Create({PcmType(44100, 2, 16), PcmType(48000, 1, 16)});
        sink_ = TestSink::Create(AcceptsPcm());
        ASSERT_TRUE(source_ && sink_);
        ASSERT_HR(S_OK, graph_.Create());
        ASSERT_HR(S_OK, graph_.Add(source_.Get(), L"Source"));
        ASSERT_HR(S_OK, graph_.Add(switcher_.Get(), L"Switcher"));
        ASSERT_HR(S_OK, graph_.Add(sink_.Get(), L"Sink"));
        ASSERT_HR(S_OK, graph_.Connect(source_->PinRef(0).Get(), PinAt(switcher_.Get(), 0).Get()));
        ASSERT_HR(S_OK, graph_.Connect(source_->PinRef(1).Get(), LastPin(switcher_.Get()).Get()));
        ASSERT_HR(S_OK, graph_.Connect(FindPinById(switcher_.Get(), L"Output").Get(), sink_->InputRef().Get()));
        ASSERT_HR(S_OK, RemoveClock(graph_.Builder()));
        DWORD count = 0;
        ASSERT_HR(S_OK, select_->Count(&count));
        ASSERT_EQ(2u, count);
    }
    void TearDown() override
    {
        graph_.Stop();
        select_.Reset();
        control_.Reset();
        content_.Reset();
        graph_.Release();
        source_.Reset();
        sink_.Reset();
        if (switcher_) {
            EXPECT_EQ(0u, switcher_.ReleaseAndCount()) << "the switcher outlived its graph";
        }
        ModuleStress::TearDown();
    }

    // Pushes a sample on each track in turn until told to stop; whatever the
    // switcher answers (passed, refused, stopped) is its business.
    void Stream(const std::atomic<bool>* stop)
    {
        const std::vector<BYTE> bytes(400, 0x33);
        REFERENCE_TIME start = 0;
        while (!stop->load()) {
            for (int pin = 0; pin < 2; pin++)
                source_->Push(pin, bytes.data(), static_cast<long>(bytes.size()), start, start + 10000);
            start += 10000;
            Sleep(1);
        }
    }

    // Reads what a player or the property page reads, over and over; counts
    // the answers that no state of the switch can explain.
    void Read(const std::atomic<bool>* stop, std::atomic<int>* wrong, long* reads)
    {
        ScopedCom com;
        long count = 0;
        while (!stop->load()) {
            BSTR title = nullptr;
            HRESULT hr = content_->get_Title(&title);
            if (hr != S_OK && hr != VFW_E_NOT_FOUND)
                (*wrong)++;
            SysFreeString(title);
            BSTR author = nullptr;
            hr = control_->get_AuthorName(&author);
            if (hr != S_OK && hr != VFW_E_NOT_FOUND)
                (*wrong)++;
            SysFreeString(author);
            for (LONG track = 0; track < 2; track++) {
                char name[260] = {};
                LCID lcid = 0;
                if (control_->GetTrackName(track, name) != S_OK || name[0] == '\0')
                    (*wrong)++;
                if (control_->GetTrackLCID(track, &lcid) != S_OK)
                    (*wrong)++;
            }
            LONG active = control_->GetActiveTrack();
            if (active != 0 && active != 1)
                (*wrong)++;
            count++;
        }
        *reads = count;
    }

    ComRef<IBaseFilter> switcher_;
    ComRef<IAMStreamSelect> select_;
    ComRef<ISwitcherControl> control_;
    ComRef<IAMMediaContent> content_;
    ComRef<TestSource> source_;
    ComRef<TestSink> sink_;
    TestGraph graph_;
};

TEST_F(SwitchingUnderLoad, FiftySwitchesWhileAnotherThreadReadsLeaveTheGraphPlaying)
{
    ASSERT_HR(S_OK, graph_.Run());
    std::atomic<int> wrong{0};
    long reads = 0;
    {
        Watchdog watchdog(kWatchdogMs, "switching tracks while another thread reads");
        std::atomic<bool> stop{false};
        std::thread streaming([&] { Stream(&stop); });
        std::thread reader([&] { Read(&stop, &wrong, &reads); });
        for (int i = 0; i < kSwitches; i++) {
            // Every other switch through the control interface, which holds its
            // lock while the graph stops and restarts.
            if (i % 2 == 0) {
                EXPECT_HR(S_OK, select_->Enable(control_->GetActiveTrack() == 0 ? 1 : 0, AMSTREAMSELECTENABLE_ENABLE))
                    << "switch " << i;
            } else {
                EXPECT_HR(S_OK, control_->NextTrack()) << "switch " << i;
            }
        }
        stop.store(true);
        streaming.join();
        reader.join();
    }
    EXPECT_EQ(0, wrong.load()) << "answers that no state of the switch explains";
    EXPECT_GT(reads, 0);

    // Fifty switches from track 1 end on track 1; the graph still runs and the
    // next switch passes the second track with its type.
    EXPECT_EQ(0, control_->GetActiveTrack());
    OAFilterState state = State_Stopped;
    ComRef<IMediaControl> media = ComRef<IGraphBuilder>::Share(graph_.Builder()).As<IMediaControl>(IID_IMediaControl);
    ASSERT_HR(S_OK, media->GetState(1000, &state));
    EXPECT_EQ(State_Running, state);
    ASSERT_HR(S_OK, select_->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
    const std::vector<BYTE> bytes(400, 0x44);
    size_t before = sink_->Samples().size();
    EXPECT_HR(E_NOINTERFACE, source_->Push(0, bytes.data(), 400, 0, 10000));
    EXPECT_HR(S_OK, source_->Push(1, bytes.data(), 400, 0, 10000));
    std::vector<ReceivedSample> samples = sink_->Samples();
    ASSERT_EQ(before + 1, samples.size());
    ASSERT_TRUE(samples.back().hasMediaType);
    EXPECT_TRUE(MediaTypesEqual(PcmType(48000, 1, 16), samples.back().mediaType));
}

}  // namespace
}  // namespace qxtest
