// Damaged and unusual AVI files through the real graph and through the tag
// editor: files cut at every chunk boundary of the header, empty files,
// noise, a stream header across the end of the bytes the switcher reads, no
// audio stream and 64 of them, chunk sizes past the end of the file, and a
// path that the ANSI code page cannot hold.
//
// Each file is rendered in a graph of its own (Wine's graph builder with a
// switcher already in it, which it tries before the mapper), run briefly
// without a clock into Null Renderers, stopped and released; the switcher
// must let go of everything. The graph renders or fails with an HRESULT,
// whichever the damage allows; nothing crashes and nothing hangs (a watchdog
// ends the program and names the case). Then QXAVILNG.EXE patches the file
// or refuses it: a refusal leaves every byte, a patch changes exactly the
// language words.
//
// Wine's splitter now and then hangs by itself in RenderFile of such files,
// under load (tests/kit/PlatformHang.h), in two places. Its connection to the
// file can wait for good in Wine's parser, while the parser still reads the
// header: the splitter has no stream to offer yet, so no pin of the switcher
// is connected and no thread is in it, and the switcher cannot have caused
// it. RenderFile runs on a thread of its own; a case that hangs so says
// "platform: ..." and is judged on the same file in a graph the test builds
// itself, where the parser meets the file before any switcher is in the graph
// (the hung graph keeps its switcher for good, so the cases after it create
// theirs from a fresh copy of the module). The splitter's Stop can wait for
// a stream thread stuck in the parser: a case that hangs so, with no thread
// in the switcher, counts as the platform's only when the same file rendered
// without the switcher, again and again in a few children at once, hangs the
// same way; the program then runs once more and says so.
//
// Under load Wine's graph builder may leave a stream out of the switcher
// (tests/kit/ShortGraph.h); a file whose every stream must reach the switcher
// is then judged on the test's own graph too, and the case says so.
//
// Every case runs in a child process of its own, this program again with the
// case's filter: a crash ends that case alone, and the case's failure holds
// the crash report (the exception, the crashing thread's frames, whether the
// switcher is among them) and the child's output. Each case meets the graph
// in a fresh process, as a player's first file does. (Wine's filter mapper
// reads three bytes past a buffer of its own in RenderFile, which faults only
// once a process's heap has grown far: with every case in one process it
// ended the program now and then.)
//
// QX_OWN_GRAPH=1 takes the test's own graph for every case, as after a hang
// of the parser, to show that it judges each file as RenderFile does.
//
// RenderFile reads every registered filter's data through the filter mapper,
// which the tests that register the module rewrite: this program takes the
// registry's lock as they do.
// test-lock: registry
// A process for each of 124 cases: one to two minutes, more on a busy machine.
// test-timeout: 900
#include "tests/kit/FreeRunningGraph.h"
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/DeadlineCall.h"
#include "tests/kit/EditorProcess.h"
#include "tests/kit/FileSplitter.h"
#include "tests/kit/FilterGraphCreation.h"
#include "tests/kit/GraphFilters.h"
#include "tests/kit/HResult.h"
#include "tests/kit/HostileCorpus.h"
#include "tests/kit/ModuleCopy.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/NullRenderers.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/PlatformHang.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/ShortGraph.h"
#include "tests/kit/SwitcherIds.h"
#include "tests/kit/ThreadStacks.h"
#include "tests/kit/WineCrash.h"
#include "include/ISwitcherControl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dshow.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qxtest {
namespace {

// Bounds that turn a hang into a failure; none of them measures speed. A case
// holds a graph, after a hang of Wine's parser a second one, and three runs
// of the editor, each with a bound of its own.
const DWORD kCaseDeadlineMs = 150000;
// RenderFile, or the test's own reader and splitter, waiting in Wine's parser:
// far beyond the second either takes on a busy machine, and short enough that
// a few such hangs keep the program inside ctest's time. A parse that is only
// slow, judged so, is still one the switcher had no part in.
const DWORD kParserDeadlineMs = 10000;
// A clockless run of these short files ends within a second; five seconds
// were passed once on a busy machine.
const long kCompletionWaitMs = 30000;
const DWORD kEditorDeadlineMs = 30000;
// The editor's exit codes for a refusal: usage to I/O error.
const DWORD kFirstRefusalCode = 1;
const DWORD kLastRefusalCode = 7;
// Identifiers that none of the corpus files carries, so that every word changes.
const unsigned kNewDefault = 0x410;
const unsigned kNewFirstTrack = 0x411;
// Wine's splitter (GStreamer's AVI demuxer) offers at most this many streams
// of a file; the rest are not rendered.
const size_t kSplitterMaxStreams = 16;

// Set in a case's child: it runs the case itself.
const char kCaseChildVariable[] = "QX_HOSTILE_CASE_CHILD";
// A child's case within its watchdog, a hunt of the control and the one
// rerun a platform hang allows.
const DWORD kCaseChildWaitMs = 2 * kCaseDeadlineMs + 300000;

const std::vector<HostileCase>& Corpus()
{
    static const std::vector<HostileCase> corpus = HostileCorpus();
    return corpus;
}

// A child's own lines (outcomes, platform notes, failures) without gtest's
// frame around its one case.
std::string ChildCaseLines(const std::string& output)
{
    static const char* const frame[] = {"[==========]", "[----------]", "[ RUN      ]", "[       OK ]",
                                        "[  PASSED  ]", "Note: Google Test filter", "Running main()"};
    std::string lines;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        at = end == std::string::npos ? output.size() : end + 1;
        bool framing = line.find_first_not_of(" \r\n") == std::string::npos;
        for (const char* start : frame)
            framing = framing || line.compare(0, std::strlen(start), start) == 0;
        if (!framing)
            lines += line;
    }
    return lines;
}

std::string ResultText(HRESULT hr)
{
    struct Named {
        HRESULT hr;
        const char* name;
    };
    static const Named names[] = {
        {VFW_E_UNSUPPORTED_STREAM, "VFW_E_UNSUPPORTED_STREAM"},
        {VFW_E_CANNOT_RENDER, "VFW_E_CANNOT_RENDER"},
        {VFW_E_CANNOT_CONNECT, "VFW_E_CANNOT_CONNECT"},
        {VFW_S_PARTIAL_RENDER, "VFW_S_PARTIAL_RENDER"},
        {VFW_S_AUDIO_NOT_RENDERED, "VFW_S_AUDIO_NOT_RENDERED"},
        {VFW_S_VIDEO_NOT_RENDERED, "VFW_S_VIDEO_NOT_RENDERED"},
        {VFW_E_INVALID_FILE_FORMAT, "VFW_E_INVALID_FILE_FORMAT"},
        {VFW_E_UNKNOWN_FILE_TYPE, "VFW_E_UNKNOWN_FILE_TYPE"},
        {VFW_E_FILE_TOO_SHORT, "VFW_E_FILE_TOO_SHORT"},
        {VFW_E_NO_ACCEPTABLE_TYPES, "VFW_E_NO_ACCEPTABLE_TYPES"},
        {E_ABORT, "E_ABORT"},
        {E_FAIL, "E_FAIL"},
        {S_OK, "S_OK"},
        {HRESULT_FROM_WIN32(ERROR_HANDLE_EOF), "HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)"},
    };
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(hr));
    for (const Named& n : names)
        if (n.hr == hr)
            return std::string(n.name) + " (" + hex + ")";
    return HrText(hr);
}

std::string EventText(long code)
{
    switch (code) {
    case EC_COMPLETE:
        return "EC_COMPLETE";
    case EC_ERRORABORT:
        return "EC_ERRORABORT";
    case EC_USERABORT:
        return "EC_USERABORT";
    default:
        return "event " + std::to_string(code);
    }
}

// What the graph made of one file.
struct GraphRecord {
    HRESULT render = E_UNEXPECTED;
    HRESULT run = E_UNEXPECTED;
    HRESULT wait = E_UNEXPECTED;   // WaitForCompletion's own result
    long event = 0;                // its event code
    size_t connectedInputs = 0;
    // Why the graph is the test's own or is not judged: a hang of Wine's parser.
    std::string platform;
    bool ownGraph = false;  // the test built the graph itself
    bool judged = true;
    std::string Describe() const
    {
        std::string text = platform.empty() ? std::string() : "platform: " + platform + "; ";
        if (!judged)
            return text;
        text += (ownGraph ? "the test's own graph " : "RenderFile ") + ResultText(render);
        if (SUCCEEDED(render)) {
            text += ", " + std::to_string(connectedInputs) + " track(s) into the switcher, run " + ResultText(run);
            if (SUCCEEDED(run))
                text += ", wait " + ResultText(wait) + (wait == S_OK ? " " + EventText(event) : std::string());
        }
        return text;
    }
};

class HostileFile : public ::testing::TestWithParam<size_t> {
protected:
    HostileFile() : folder_(L"qxhostile") {}

    void SetUp() override
    {
        if (RunsInItsOwnChild())
            return;
        ASSERT_HR(S_OK, com_.Result());
        ASSERT_TRUE(Module().Loaded()) << Utf8(Module().LoadError());
        ASSERT_TRUE(folder_.Made()) << folder_.Error();
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(EditorBesideTest().c_str()))
            << "no QXAVILNG.EXE beside the test";
        const HostileCase& c = Case();
        std::wstring name = c.fileName.empty() ? std::wstring(c.name.begin(), c.name.end()) + L".avi" : c.fileName;
        path_ = folder_.PathOf(name);
        ASSERT_TRUE(WriteFileBytes(path_, c.bytes)) << LastFileFailure();
    }

    void TearDown() override
    {
        if (RunsInItsOwnChild())
            return;
        EXPECT_HR(S_OK, FreshModule() ? FreshModule()->CanUnloadNow() : Module().CanUnloadNow())
            << "a switcher outlived its graph";
    }

    static ModuleUnderTest& Module() { return ModuleUnderTest::Instance(); }

    // The program as ctest starts it hands each case to a child of its own
    // and judges the child; the child (and a hunt's control) runs the case.
    static bool RunsInItsOwnChild() { return !std::getenv(kCaseChildVariable) && ControlHuntRounds() == 0; }

    static void ExpectCaseChildPasses(const std::string& filter)
    {
        ChildResult child = RunThisProgram(filter, kCaseChildVariable, "1", kCaseChildWaitMs);
        std::fputs(ChildCaseLines(child.output).c_str(), stdout);
        std::fflush(stdout);
        if (child.exitCode == 0)
            return;
        std::string crash = WineCrashSummary(child.output);
        ADD_FAILURE() << "the case's child ended with exit code " << child.exitCode
                      << (crash.empty() ? std::string() : ", a crash: " + crash) << "\n"
                      << child.output;
    }

    // After a graph hung in Wine's parser with a switcher in it, that switcher
    // lives for good: later cases take theirs from a copy of the module loaded
    // anew, whose count of objects starts at nought. Copies are never unloaded.
    static ModuleCopy*& FreshModule()
    {
        static ModuleCopy* fresh = nullptr;
        return fresh;
    }
    static void UseFreshModule()
    {
        static int copies = 0;
        FreshModule() = new ModuleCopy(L"qxhostile-module-" + std::to_wstring(++copies));
        if (!FreshModule()->Loaded())
            ADD_FAILURE() << "a fresh copy of the module: " << Utf8(FreshModule()->Error());
    }
    static ComRef<IBaseFilter> NewSwitcher()
    {
        return FreshModule() ? FreshModule()->CreateSwitcher(nullptr) : Module().CreateSwitcher();
    }
    const HostileCase& Case() const { return Corpus()[GetParam()]; }

    // Renders the file with a switcher in the graph, runs it briefly and lets
    // go of everything; every reference must be gone at the end.
    void RenderAndRun(GraphRecord* record)
    {
        if (OwnGraphRequested()) {
            record->platform = "QX_OWN_GRAPH is set";
            ASSERT_NO_FATAL_FAILURE(RenderOwnGraph(record));
            return;
        }
        ComRef<IGraphBuilder> graph;
        ASSERT_HR(S_OK, CreateFilterGraph(graph.Put()));
        ComRef<IBaseFilter> switcher = NewSwitcher();
        ASSERT_TRUE(switcher);
        ASSERT_HR(S_OK, graph->AddFilter(switcher.Get(), L"Norvane Stream Switcher"));

        Step("RenderFile");
        if (!RenderFileUnlessParserHangs(graph.Get(), switcher.Get(), &record->render)) {
            record->platform = "RenderFile hung in Wine's parser before the switcher was involved "
                               "(no pin of the switcher connected, no thread in it)";
            std::printf("[ platform ] hostile file %s: %s; judged on the test's own graph\n", Case().name.c_str(),
                        record->platform.c_str());
            std::fflush(stdout);
            // The hung call holds the graph, the graph the switcher and the
            // file: the rest of the case takes a copy in a folder of its own.
            switcher.Reset();
            graph.Reset();
            UseFreshModule();
            ASSERT_NO_FATAL_FAILURE(MoveToAFreshCopy());
            ASSERT_NO_FATAL_FAILURE(RenderOwnGraph(record));
            return;
        }
        SwitcherStreams made = CountSwitcherStreams(graph.Get(), kClsidSwitcher);
        if (SUCCEEDED(record->render) && Case().graph == GraphOutcome::Renders && !made.Whole()) {
            record->platform = made.ShortNote();
            std::printf("[ short    ] hostile file %s: %s\n", Case().name.c_str(), record->platform.c_str());
            std::fflush(stdout);
            ASSERT_NO_FATAL_FAILURE(StopAndRelease(graph, switcher));
            ASSERT_NO_FATAL_FAILURE(RenderOwnGraph(record));
            return;
        }
        if (SUCCEEDED(record->render)) {
            ASSERT_NO_FATAL_FAILURE(Run(graph.Get(), switcher.Get(), record));
        }
        ASSERT_NO_FATAL_FAILURE(StopAndRelease(graph, switcher));
    }

    // RenderFile on a thread of its own. False when it hung in Wine's parser
    // while no pin of the switcher was connected and no thread was in the
    // switcher: the splitter was still reading the file's header, with no
    // stream to offer yet. The call keeps its own reference on the graph.
    // Every other hang is left to the case's watchdog, as before.
    bool RenderFileUnlessParserHangs(IGraphBuilder* graph, IBaseFilter* switcher, HRESULT* render)
    {
        std::shared_ptr<HRESULT> result = std::make_shared<HRESULT>(E_UNEXPECTED);
        std::wstring path = path_;
        graph->AddRef();
        DeadlineCall call;
        if (call.Run(
                [graph, path, result] {
                    *result = graph->RenderFile(path.c_str(), nullptr);
                    graph->Release();
                },
                kParserDeadlineMs)) {
            *render = *result;
            return true;
        }
        std::string stacks = ThreadStacksText();
        if (IsWineParserConnectHang(stacks) && !AnyPinConnected(switcher)) {
            std::fprintf(stderr, "\nRenderFile of %s waits in Wine's parser after %lu ms:\n%s", Case().name.c_str(),
                         static_cast<unsigned long>(kParserDeadlineMs), stacks.c_str());
            std::fflush(stderr);
            return false;
        }
        call.WaitForever();
        return true;
    }

    void MoveToAFreshCopy()
    {
        again_.reset(new ScratchFolder(L"qxhostile-again"));
        ASSERT_TRUE(again_->Made()) << again_->Error();
        path_ = again_->PathOf(path_.substr(path_.find_last_of(L'\\') + 1));
        ASSERT_TRUE(WriteFileBytes(path_, Case().bytes)) << LastFileFailure();
    }

    static bool AnyPinConnected(IBaseFilter* filter)
    {
        for (const ComRef<IPin>& pin : EnumeratePins(filter))
            if (IsConnected(pin.Get()))
                return true;
        return false;
    }

    // The file in a graph the test builds: Wine's reader and AVI splitter
    // connected while no switcher is in the graph, so that the parser reads
    // the header with no switcher anywhere; then the switcher joins and the
    // splitter's streams are connected in RenderFile's order. A hang of that
    // first step is Wine's alone, and leaves the graph unjudged.
    void RenderOwnGraph(GraphRecord* record)
    {
        record->ownGraph = true;
        ComRef<IGraphBuilder> graph;
        ASSERT_HR(S_OK, CreateFilterGraph(graph.Put()));
        Step("the test's own graph: reader and splitter");
        struct Source {
            ComRef<IBaseFilter> reader;
            ComRef<IBaseFilter> splitter;
            std::string failedStep;
            HRESULT hr = E_UNEXPECTED;
        };
        std::shared_ptr<Source> source = std::make_shared<Source>();
        std::wstring path = path_;
        IGraphBuilder* raw = graph.Get();
        raw->AddRef();
        DeadlineCall call;
        if (!call.Run(
                [raw, path, source] {
                    source->hr = AddFileAndSplitter(raw, path, &source->reader, &source->splitter, &source->failedStep);
                    raw->Release();
                },
                kParserDeadlineMs)) {
            std::string stacks = ThreadStacksText();
            std::fprintf(stderr, "\nthe test's own reader and splitter on %s wait after %lu ms:\n%s",
                         Case().name.c_str(), static_cast<unsigned long>(kParserDeadlineMs), stacks.c_str());
            record->platform += std::string(record->platform.empty() ? "" : "; ") +
                                "the test's own reader and splitter hung too, with no switcher in the graph, " +
                                (IsWineParserConnectHang(stacks) ? "in Wine's parser" : "elsewhere in Wine") +
                                ": the graph is not judged";
            record->judged = false;
            graph.Reset();
            return;
        }
        if (FAILED(source->hr)) {
            // No splitter takes the file: RenderFile fails the same way.
            record->render = source->hr;
            source.reset();
            ComRef<IBaseFilter> none;
            ASSERT_NO_FATAL_FAILURE(StopAndRelease(graph, none));
            return;
        }
        ComRef<IBaseFilter> switcher = NewSwitcher();
        ASSERT_TRUE(switcher);
        ASSERT_HR(S_OK, graph->AddFilter(switcher.Get(), L"Norvane Stream Switcher"));
        Step("the test's own graph: the splitter's streams");
        int intoSwitcher = 0;
        std::string step;
        std::string noRenderer;
        HRESULT hr = ConnectStreamsToSwitcher(graph.Get(), source->splitter.Get(), switcher.Get(), &intoSwitcher, &step,
                                              &noRenderer);
        if (!noRenderer.empty()) {
            std::printf("[ platform ] hostile file %s: %s\n", Case().name.c_str(), noRenderer.c_str());
            record->platform += (record->platform.empty() ? "" : "; ") + noRenderer;
        }
        size_t rendered = 0, streams = 0;
        for (const ComRef<IPin>& pin : EnumeratePins(source->splitter.Get()))
            if (PinDirection(pin.Get()) == PINDIR_OUTPUT) {
                ++streams;
                rendered += IsConnected(pin.Get()) ? 1 : 0;
            }
        source.reset();
        // RenderFile's results for the same outcomes.
        record->render = FAILED(hr) ? hr : rendered == 0 ? VFW_E_CANNOT_RENDER : rendered < streams ? VFW_S_PARTIAL_RENDER : S_OK;
        if (FAILED(hr))
            std::printf("[ own graph] %s: %s\n", Case().name.c_str(), step.c_str());
        if (SUCCEEDED(record->render)) {
            ASSERT_NO_FATAL_FAILURE(Run(graph.Get(), switcher.Get(), record));
        }
        ASSERT_NO_FATAL_FAILURE(StopAndRelease(graph, switcher));
    }

    void StopAndRelease(ComRef<IGraphBuilder>& graph, ComRef<IBaseFilter>& switcher)
    {
        Step("stopping the graph");
        ComRef<IMediaControl> control = graph.As<IMediaControl>(IID_IMediaControl);
        ASSERT_TRUE(control);
        control->Stop();
        control.Reset();
        Step("releasing the graph");
        EXPECT_EQ(0u, graph.ReleaseAndCount()) << "the graph outlived its last reference";
        if (switcher) {
            Step("releasing the switcher");
            EXPECT_EQ(0u, switcher.ReleaseAndCount()) << "the graph kept the switcher";
        }
    }

    // The control of a hang: the file rendered and stopped in a graph without
    // the switcher.
    void RenderWithoutSwitcher()
    {
        ComRef<IGraphBuilder> graph;
        ASSERT_HR(S_OK, CreateFilterGraph(graph.Put()));
        Step("RenderFile without the switcher");
        if (SUCCEEDED(graph->RenderFile(path_.c_str(), nullptr))) {
            Step("stopping the graph");
            ComRef<IMediaControl> control = graph.As<IMediaControl>(IID_IMediaControl);
            if (control)
                control->Stop();
        }
        Step("releasing the graph");
    }

    void Run(IGraphBuilder* graph, IBaseFilter* switcher, GraphRecord* record)
    {
        Step("reading the switcher");
        for (const ComRef<IPin>& pin : EnumeratePins(switcher))
            if (PinDirection(pin.Get()) == PINDIR_INPUT && IsConnected(pin.Get()))
                ++record->connectedInputs;
        ExpectTagsAndPath(switcher);
        Step("putting Null Renderers in");
        ASSERT_HR(S_OK, ReplaceRenderersWithNullRenderers(graph));
        Step("SetSyncSource");
        ASSERT_HR(S_OK, RemoveClock(graph));
        ComRef<IMediaControl> control = ComRef<IGraphBuilder>::Share(graph).As<IMediaControl>(IID_IMediaControl);
        ComRef<IMediaEvent> events = ComRef<IGraphBuilder>::Share(graph).As<IMediaEvent>(IID_IMediaEvent);
        ASSERT_TRUE(control && events);
        Step("IMediaControl::Run");
        record->run = control->Run();
        Step("WaitForCompletion");
        if (SUCCEEDED(record->run))
            record->wait = events->WaitForCompletion(kCompletionWaitMs, &record->event);
        record->run = SUCCEEDED(record->run) ? S_OK : record->run;
        Step("IMediaControl::Stop after the run");
        control->Stop();
    }

    // The header scan's tags, and the path as the file source gave it.
    void ExpectTagsAndPath(IBaseFilter* switcher)
    {
        ComRef<ISwitcherControl> control =
            ComRef<IBaseFilter>::Share(switcher).As<ISwitcherControl>(kIidSwitcherControl);
        ASSERT_TRUE(control);
        LPCWSTR source = nullptr;
        EXPECT_HR(S_OK, control->GetSourceFileName(&source));
        EXPECT_EQ(Utf8(path_), Utf8(source ? source : L""));
        for (const ExpectedTag& tag : Case().tags) {
            SCOPED_TRACE(Utf8(tag.name));
            WCHAR name[64] = {};
            lstrcpynW(name, tag.name, 64);
            BSTR value = nullptr;
            HRESULT hr = control->GetSourceProperty(name, &value);
            if (tag.value) {
                EXPECT_HR(S_OK, hr);
                EXPECT_EQ(Utf8(tag.value), Utf8(value ? value : L""));
            } else {
                EXPECT_HR(VFW_E_NOT_FOUND, hr);
            }
            SysFreeString(value);
        }
    }

    void ExpectGraphOutcome(const GraphRecord& record)
    {
        const HostileCase& c = Case();
        if (!record.judged)
            return;
        switch (c.graph) {
        case GraphOutcome::Renders:
            EXPECT_HR(S_OK, record.render);
            EXPECT_EQ(std::min(c.audioStreams, kSplitterMaxStreams - (c.hasVideoWord ? 1 : 0)), record.connectedInputs)
                << "every audio stream the splitter offers into the switcher";
            EXPECT_HR(S_OK, record.run);
            EXPECT_HR(S_OK, record.wait) << "the run did not end within " << kCompletionWaitMs << " ms";
            EXPECT_EQ(EC_COMPLETE, record.event);
            break;
        case GraphOutcome::Fails:
            EXPECT_TRUE(FAILED(record.render)) << ResultText(record.render);
            break;
        case GraphOutcome::Either:
            // Any HRESULT, so long as the calls returned and the objects went.
            break;
        }
    }

    // The identifiers the editor is given: one per audio stream, or one more.
    std::vector<unsigned> Identifiers(size_t tracks) const
    {
        std::vector<unsigned> ids = {kNewDefault};
        for (size_t i = 0; i < tracks; ++i)
            ids.push_back(kNewFirstTrack + static_cast<unsigned>(i));
        return ids;
    }

    EditorExit Edit(const std::vector<unsigned>& ids)
    {
        Step("running QXAVILNG.EXE");
        return RunEditor(EditorParameters(path_, ids), folder_.Path(), L"editor-" + std::to_wstring(++runs_) + L".txt",
                         kEditorDeadlineMs);
    }

    void ExpectRefusal(const EditorExit& run, const char* what)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(run.started) << run.Describe();
        EXPECT_TRUE(run.finished) << "the editor ran past " << kEditorDeadlineMs << " ms: " << run.Describe();
        EXPECT_LE(kFirstRefusalCode, run.exitCode) << run.Describe();
        EXPECT_GE(kLastRefusalCode, run.exitCode) << run.Describe();
        std::vector<uint8_t> now;
        ASSERT_TRUE(ReadFileBytes(path_, &now)) << LastFileFailure();
        EXPECT_TRUE(now == Case().bytes) << "a refused file changed";
    }

    // Refused with a list of the wrong length, where the file allows a patch;
    // then patched with the right one, or refused where it does not.
    void EditAndCompare(std::string* summary)
    {
        const HostileCase& c = Case();
        if (!c.editorPatches) {
            EditorExit run = Edit(Identifiers(c.audioStreams));
            ExpectRefusal(run, "the file's own number of tracks");
            *summary = "refused (exit " + std::to_string(run.exitCode) + ")";
            return;
        }
        ExpectRefusal(Edit(Identifiers(c.audioStreams + 1)), "one identifier too many");
        if (c.audioStreams > 1)
            ExpectRefusal(Edit(Identifiers(c.audioStreams - 1)), "one identifier too few");

        EditorExit run = Edit(Identifiers(c.audioStreams));
        ASSERT_TRUE(run.started) << run.Describe();
        EXPECT_TRUE(run.finished) << run.Describe();
        EXPECT_EQ(0u, run.exitCode) << run.Describe();
        std::vector<uint8_t> expected = c.bytes;
        ASSERT_EQ(c.audioStreams, c.audioWords.size());
        for (size_t i = 0; i < c.audioWords.size(); ++i) {
            unsigned id = kNewFirstTrack + static_cast<unsigned>(i);
            expected[c.audioWords[i]] = static_cast<uint8_t>(id & 0xFF);
            expected[c.audioWords[i] + 1] = static_cast<uint8_t>(id >> 8);
        }
        if (c.hasVideoWord) {
            expected[c.videoWord] = static_cast<uint8_t>(kNewDefault & 0xFF);
            expected[c.videoWord + 1] = static_cast<uint8_t>(kNewDefault >> 8);
        }
        std::vector<uint8_t> now;
        ASSERT_TRUE(ReadFileBytes(path_, &now)) << LastFileFailure();
        ASSERT_EQ(expected.size(), now.size());
        size_t wrong = 0, firstWrong = 0;
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != expected[i] && wrong++ == 0)
                firstWrong = i;
        EXPECT_EQ(0u, wrong) << "bytes other than the language words, or words left out, from offset " << firstWrong;
        *summary = "patched";
    }

    void Step(const char* step)
    {
        if (watchdog_)
            watchdog_->Step(step);
    }

    ScopedCom com_;
    CaseWatchdog* watchdog_ = nullptr;
    ScratchFolder folder_;
    std::unique_ptr<ScratchFolder> again_;
    std::wstring path_;
    int runs_ = 0;
};

TEST_P(HostileFile, RendersOrFailsAndTheEditorPatchesOrRefusesExactly)
{
    const HostileCase& c = Case();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (RunsInItsOwnChild()) {
        ExpectCaseChildPasses(std::string(info->test_suite_name()) + "." + info->name());
        return;
    }
    if (ControlHuntRounds() > 0) {
        for (int round = 0; round < ControlHuntRounds(); round++) {
            CaseWatchdog watchdog("hostile file " + c.name + " without the switcher", kCaseDeadlineMs);
            watchdog_ = &watchdog;
            ASSERT_NO_FATAL_FAILURE(RenderWithoutSwitcher());
            watchdog_ = nullptr;
        }
        return;
    }
    CaseWatchdog watchdog("hostile file " + c.name + " (" + c.category + ")", kCaseDeadlineMs,
                          std::string(info->test_suite_name()) + "." + info->name());
    watchdog_ = &watchdog;

    GraphRecord record;
    ASSERT_NO_FATAL_FAILURE(RenderAndRun(&record));
    ExpectGraphOutcome(record);
    std::string editor;
    ASSERT_NO_FATAL_FAILURE(EditAndCompare(&editor));
    watchdog_ = nullptr;
    std::printf("[ outcome  ] %-22s %-26s %s; editor %s\n", c.category.c_str(), c.name.c_str(),
                record.Describe().c_str(), editor.c_str());
    std::fflush(stdout);
}

// The watchdog itself: a case that does not finish ends the program with the
// watchdog's code, and its name and the threads' stacks on standard error.
TEST(CaseWatchdogDeathTest, EndsTheProgramAndNamesTheHungCase)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            CaseWatchdog watchdog("the stuck case", 200);
            Sleep(20000);
        },
        ::testing::ExitedWithCode(CaseWatchdog::kHungExitCode),
        "HUNG: the stuck case.*ends here\\.\\sthread 0x");
}

TEST(CaseWatchdogDeathTest, LetsACaseThatFinishesGoOn)
{
    {
        CaseWatchdog watchdog("the quick case", 200);
    }
    Sleep(400);
    SUCCEED() << "still running after the watchdog's time";
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info)
{
    const HostileCase& c = Corpus()[info.param];
    std::string name = c.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return c.knownFault ? "DISABLED_" + name : name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileFile, ::testing::Range<size_t>(0, Corpus().size()), CaseName);

}  // namespace
}  // namespace qxtest
