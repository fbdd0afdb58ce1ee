// The track catalogue under concurrent use. Tracks renamed on one thread, as a
// property page's Apply does, while others read the pins' info and ids, the
// stream-selection entries and FindPin: every name read is one that was set,
// whole, and the heaps are sound afterwards. And the first discovery of a
// real file source (Wine's File Source (Async) and AVI splitter on a movie
// with stream languages) made while other threads switch tracks and read the
// control interface and the media content, and the graph pauses, runs and
// stops: nothing deadlocks, and the file's path and languages are found.
// Every stretch runs under a watchdog that prints every thread's stack.
#include "include/ISwitcherControl.h"
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/FreeRunningGraph.h"
#include "tests/kit/SavePromptWatch.h"
#include "tests/kit/SwitcherFixture.h"
#include "tests/kit/ToneMovie.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <malloc.h>
#include <qnetwork.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace qxtest {
namespace {

// Far beyond what a stretch takes; only a deadlock reaches it.
const DWORD kDeadlineMs = 60000;
// Names copied while they were freed showed by the ten thousand in this many
// renames, which take well under a second.
const int kRenames = 20000;
// A discovery that took the control lock under the filter lock deadlocked
// within the first four rounds; a round takes some 25 ms.
const int kDiscoveryRounds = 24;

// Names of different lengths, each one letter repeated, so that a read that
// mixes two names, or reads a freed one, is none of them.
std::vector<std::string> RenameSet()
{
    const size_t lengths[] = {1, 7, 30, 63, 120, 200, 250, 15};
    std::vector<std::string> names;
    char letter = 'A';
    for (size_t length : lengths)
        names.push_back(std::string(length, letter++));
    return names;
}

// Whether a name read (cut to maxChars by the reader) is one of the set, whole.
bool IsWholeName(const std::vector<std::string>& names, const wchar_t* read, size_t maxChars)
{
    if (!read || !read[0])
        return false;
    for (const std::string& name : names) {
        if (read[0] != static_cast<wchar_t>(name[0]))
            continue;
        size_t expected = std::min(name.size(), maxChars);
        size_t i = 0;
        while (read[i] == read[0])
            i++;
        return i == expected && read[i] == L'\0';
    }
    return false;
}

// The process heap (the module's operator new and the kit's lists take from
// it) and the C runtime's (this program's operator new), checked whole.
bool HeapsAreSound()
{
    bool sound = HeapValidate(GetProcessHeap(), 0, nullptr) != FALSE;
    HANDLE crt = reinterpret_cast<HANDLE>(_get_heap_handle());
    if (crt && crt != GetProcessHeap())
        sound = HeapValidate(crt, 0, nullptr) != FALSE && sound;
    return sound;
}

// Runs each body on a thread of its own over and over until told to stop.
class Loops {
public:
    ~Loops() { Stop(); }
    void Start(std::function<void()> body)
    {
        threads_.emplace_back([this, body] {
            ScopedCom com;
            while (!stop_.load())
                body();
        });
    }
    void Stop()
    {
        stop_.store(true);
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Wine's graph walks its filter list without its lock while a state change
// reorders that list: a FindFilterByName or an EnumFilters on another thread
// during Pause, Run or Stop reads freed memory, with no switcher in the graph
// (tools/graph-list-race; Windows' graph manager serialises the two). So here
// the calls that walk the list (the track count behind GetActiveTrack and
// NextTrack looks for the subtitle filter; FindPin's pin query makes the first
// discovery) do not overlap a state change: the main thread's, or NextTrack's
// own, which stops and restarts the graph to switch. Walks still overlap one
// another, and every call overlaps the samples and the graph in each state.
class StateChangeGate {
public:
    template <class F>
    auto Walk(F call) -> decltype(call())
    {
        AcquireSRWLockShared(&lock_);
        auto result = call();
        ReleaseSRWLockShared(&lock_);
        return result;
    }
    template <class F>
    auto Change(F change) -> decltype(change())
    {
        AcquireSRWLockExclusive(&lock_);
        auto result = change();
        ReleaseSRWLockExclusive(&lock_);
        return result;
    }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

// Two PCM tracks from the tests' own source into the switcher and a recording
// sink, in Wine's filter graph without a clock.
class CatalogueUnderLoad : public SwitcherTest {
protected:
    void SetUp() override
    {
        SwitcherTest::SetUp();
        if (HasFatalFailure())
            return;
        select_ = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
        control_ = switcher_.As<ISwitcherControl>(kIidSwitcherControl);
        content_ = switcher_.As<IAMMediaContent>(IID_IAMMediaContent);
        ASSERT_TRUE(select_ && control_ && content_);
        source_ = AddSource({PcmType(44100, 2, 16), PcmType(48000, 1, 16)});
        TestSink* sink = AddSink();
        ASSERT_TRUE(source_ && sink);
        ASSERT_HR(S_OK, AddSwitcherToGraph());
        ASSERT_HR(S_OK, ConnectToFreeInput(source_, 0));
        ASSERT_HR(S_OK, ConnectToFreeInput(source_, 1));
        ASSERT_HR(S_OK, ConnectOutput(sink));
        ASSERT_HR(S_OK, RemoveClock(Graph().Builder()));
        inputs_[0] = SwitcherPin(0);
        inputs_[1] = SwitcherPin(2);
        ASSERT_TRUE(inputs_[0] && inputs_[1]);
        DWORD count = 0;
        ASSERT_HR(S_OK, select_->Count(&count));
        ASSERT_EQ(2u, count);
    }
    void TearDown() override
    {
        inputs_[0].Reset();
        inputs_[1].Reset();
        select_.Reset();
        control_.Reset();
        content_.Reset();
        SwitcherTest::TearDown();
    }

    // A sample on each track in turn, as a splitter's threads send them; what
    // the switcher answers is its business.
    void PushOnBothTracks()
    {
        const std::vector<BYTE> bytes(400, 0x33);
        for (int pin = 0; pin < 2; pin++)
            source_->Push(pin, bytes.data(), static_cast<long>(bytes.size()), 0, 10000);
        Sleep(1);
    }

    SavePromptWatch savePrompt_;  // renamed tracks make the switcher ask when it leaves the graph
    ComRef<IAMStreamSelect> select_;
    ComRef<ISwitcherControl> control_;
    ComRef<IAMMediaContent> content_;
    TestSource* source_ = nullptr;
    ComRef<IPin> inputs_[2];
};

TEST_F(CatalogueUnderLoad, TracksRenamedWhileOtherThreadsReadPinsIdsEntriesAndFindPinReadOnlyWholeNames)
{
    const std::vector<std::string> names = RenameSet();
    ASSERT_HR(S_OK, control_->SetTrackName(0, names[0].c_str()));
    ASSERT_HR(S_OK, control_->SetTrackName(1, names[1].c_str()));

    std::atomic<int> foreign{0};  // names read that were never set, or not whole
    std::atomic<int> failed{0};   // calls that answered no state of the renaming explains
    std::atomic<long> reads{0};
    {
        CaseWatchdog watchdog("renaming tracks while pins are read", kDeadlineMs);
        Loops readers;
        readers.Start([&] {
            for (const ComRef<IPin>& pin : inputs_) {
                PIN_INFO info = {};
                if (pin->QueryPinInfo(&info) != S_OK) {
                    failed++;
                    continue;
                }
                if (info.pFilter)
                    info.pFilter->Release();
                if (!IsWholeName(names, info.achName, MAX_PIN_NAME - 1))
                    foreign++;
            }
            reads++;
        });
        readers.Start([&] {
            for (const ComRef<IPin>& pin : inputs_) {
                LPWSTR id = nullptr;
                if (pin->QueryId(&id) != S_OK) {
                    failed++;
                    continue;
                }
                if (!IsWholeName(names, id, SIZE_MAX))
                    foreign++;
                CoTaskMemFree(id);
            }
            reads++;
        });
        readers.Start([&] {
            for (LONG index = 0; index < 2; index++) {
                WCHAR* name = nullptr;
                if (select_->Info(index, nullptr, nullptr, nullptr, nullptr, &name, nullptr, nullptr) != S_OK) {
                    failed++;
                    continue;
                }
                if (!IsWholeName(names, name, SIZE_MAX))
                    foreign++;
                CoTaskMemFree(name);
            }
            reads++;
        });
        readers.Start([&] {
            for (const std::string& name : names) {
                std::wstring id(name.begin(), name.end());
                ComRef<IPin> pin;
                HRESULT hr = switcher_->FindPin(id.c_str(), pin.Put());
                if (hr == S_OK && PinDirection(pin.Get()) == PINDIR_INPUT)
                    continue;
                if (hr != VFW_E_NOT_FOUND)
                    failed++;
            }
            reads++;
        });
        // On a busy machine the readers may not even have started within the
        // renames' first fraction of a second: renaming goes on until they
        // have read beside it.
        for (int i = 0; i < kRenames || reads.load() <= 4; i++) {
            watchdog.Step("renaming");
            if (control_->SetTrackName(i % 2, names[(i / 2) % names.size()].c_str()) != S_OK)
                failed++;
        }
        watchdog.Step("joining the readers");
        readers.Stop();
    }
    EXPECT_EQ(0, foreign.load()) << "names read that were never set whole: freed or half-replaced memory";
    EXPECT_EQ(0, failed.load());
    EXPECT_GT(reads.load(), 4L);
    EXPECT_TRUE(HeapsAreSound()) << "a heap is damaged after the renames";
}

// A movie with two language-tagged audio streams, read by Wine's File Source
// (Async) and AVI splitter, added to the graph only after the switcher's pins
// are connected to the tests' own source: the next pin query, in the graph's
// pause, makes the switcher's first successful discovery and its appends.
class FirstDiscoveryUnderLoad : public CatalogueUnderLoad, public ::testing::WithParamInterface<int> {
protected:
    FirstDiscoveryUnderLoad() : movie_(LanguageMovie()) {}

    static avi::Movie LanguageMovie()
    {
        avi::Movie movie;
        movie.seconds = 0.3;
        avi::AudioTrack english = ToneTrack(44100, 2, 440.0);
        english.language = 0x0409;
        avi::AudioTrack german = ToneTrack(48000, 1, 660.0);
        german.language = 0x0407;
        movie.audio = {english, german};
        return movie;
    }

    // Wine's reader with the movie and its splitter, connected to each other.
    void AddFileSource()
    {
        ASSERT_TRUE(movie_.Written()) << movie_.Error();
        ASSERT_HR(S_OK, CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reader_.PutVoid()));
        ComRef<IFileSourceFilter> load = reader_.As<IFileSourceFilter>(IID_IFileSourceFilter);
        ASSERT_TRUE(load);
        ASSERT_HR(S_OK, load->Load(movie_.Path().c_str(), nullptr));
        ASSERT_HR(S_OK, CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         splitter_.PutVoid()));
        ASSERT_HR(S_OK, Graph().Add(reader_.Get(), L"Reader"));
        ASSERT_HR(S_OK, Graph().Add(splitter_.Get(), L"AVI Splitter"));
        ASSERT_HR(S_OK, Graph().Connect(PinAt(reader_.Get(), 0).Get(), PinAt(splitter_.Get(), 0).Get()));
    }
    void TearDown() override
    {
        Graph().Stop();
        reader_.Reset();
        splitter_.Reset();
        CatalogueUnderLoad::TearDown();
    }

    std::wstring SourceTag(const wchar_t* name)
    {
        WCHAR buffer[260];
        lstrcpynW(buffer, name, 260);
        BSTR value = nullptr;
        if (control_->GetSourceProperty(buffer, &value) != S_OK)
            return L"(none)";
        std::wstring text(value, SysStringLen(value));
        SysFreeString(value);
        return text;
    }

    ToneMovie movie_;
    ComRef<IBaseFilter> reader_;
    ComRef<IBaseFilter> splitter_;
};

TEST_P(FirstDiscoveryUnderLoad, WhileTracksSwitchAndTheControlInterfaceIsReadNothingDeadlocks)
{
    LPCWSTR path = nullptr;
    ASSERT_HR(VFW_E_NOT_FOUND, control_->GetSourceFileName(&path)) << "no file source is in the graph yet";
    AddFileSource();
    if (HasFatalFailure())
        return;

    std::atomic<int> failed{0};
    StateChangeGate gate;
    {
        CaseWatchdog watchdog("round " + std::to_string(GetParam()) + " of the first discovery under load", kDeadlineMs);
        Loops others;
        others.Start([&] { PushOnBothTracks(); });
        others.Start([&] {
            // E_INVALIDARG until the graph has streamed once.
            HRESULT hr = gate.Change([&] { return control_->NextTrack(); });
            if (hr != S_OK && hr != E_INVALIDARG)
                failed++;
            Sleep(1);  // lets the main thread's state changes and the walks in
        });
        others.Start([&] {
            LONG active = gate.Walk([&] { return control_->GetActiveTrack(); });
            if (active != 0 && active != 1)
                failed++;
            WCHAR name[260] = L"INFO/IAS1";
            BSTR value = nullptr;
            HRESULT hr = control_->GetSourceProperty(name, &value);
            if (hr != S_OK && hr != VFW_E_NOT_FOUND)
                failed++;
            SysFreeString(value);
            BSTR title = nullptr;
            hr = content_->get_Title(&title);
            if (hr != VFW_E_NOT_FOUND)
                failed++;
            SysFreeString(title);
            BSTR author = nullptr;
            hr = control_->get_AuthorName(&author);
            if (hr != VFW_E_NOT_FOUND)
                failed++;
            SysFreeString(author);
        });
        others.Start([&] {
            ComRef<IPin> output;
            if (gate.Walk([&] { return switcher_->FindPin(L"Output", output.Put()); }) != S_OK)
                failed++;
        });
        const std::pair<const char*, HRESULT (TestGraph::*)()> steps[] = {
            {"pause", &TestGraph::Pause}, {"run", &TestGraph::Run},   {"stop", &TestGraph::Stop},
            {"pause", &TestGraph::Pause}, {"stop", &TestGraph::Stop},
        };
        for (const auto& step : steps) {
            watchdog.Step(step.first);
            EXPECT_HR(S_OK, gate.Change([&] { return (Graph().*step.second)(); })) << step.first;
        }
        watchdog.Step("joining the other threads");
        others.Stop();
    }
    EXPECT_EQ(0, failed.load()) << "answers that no state of the graph explains";
    ASSERT_HR(S_OK, control_->GetSourceFileName(&path)) << "the file source was not found";
    EXPECT_EQ(movie_.Path(), std::wstring(path));
    EXPECT_EQ(L"0x409", SourceTag(L"INFO/IAS1"));
    EXPECT_EQ(L"0x407", SourceTag(L"INFO/IAS2"));
}

INSTANTIATE_TEST_SUITE_P(Rounds, FirstDiscoveryUnderLoad, ::testing::Range(0, kDiscoveryRounds));

}  // namespace
}  // namespace qxtest
