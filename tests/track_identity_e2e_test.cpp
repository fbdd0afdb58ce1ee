// A track is its stream: whatever order a splitter connects the file's audio
// streams in, every track the switcher lists carries its own stream's name
// and language, and the list follows the file's order.
//
// Wine's splitter connects them in an order of its own, which changes from
// process to process: the files of real muxers are rendered through Wine's
// File Source and splitter in twelve processes, and in each every track,
// told by its rate, must carry its stream's name. Splitters that keep the
// file's order (Windows' AVI splitter, whose pins also report each stream's
// name) are modelled by a test source whose pins connect in a chosen order
// beside a reader serving the real file.
// test-lock: registry desktop
// test-fixture: real-muxer-files
#include "Unknown.h"
#include "catalogue/LanguageLookup.h"
#include "include/ISwitcherControl.h"
#include "tests/kit/ByteFileSource.h"
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/CatalogueFixture.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/GraphFilters.h"
#include "tests/kit/HResult.h"
#include "tests/kit/LocaleChild.h"
#include "tests/kit/MediaTypes.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/RealMuxerFiles.h"
#include "tests/kit/SavePromptWatch.h"
#include "tests/kit/ShortGraph.h"
#include "tests/kit/SourceSettings.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/SwitcherFixture.h"
#include "tests/kit/SwitcherIds.h"
#include "tests/kit/TestGraph.h"

#include <dshow.h>
#include <gtest/gtest.h>
#include <mmreg.h>
#include <cstdio>
#include <qnetwork.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qxtest {
namespace {

// One audio stream of a file, in file order.
struct Stream {
    DWORD rate;
    WORD channels;
    std::wstring name;
    LCID lcid;  // 0: the language the name spells, as LanguageToLcid reads it
};

struct FileCase {
    const wchar_t* file;
    std::vector<Stream> streams;
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << Utf8(c.file);
}

std::string CaseName(const wchar_t* file)
{
    std::string name = Utf8(file);
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// The muxers' three streams: 440 Hz at 44.1 kHz stereo, 660 Hz at 48 kHz
// mono, 880 Hz at 22.05 kHz stereo (tools/real-muxer-files.sh). AVI names
// carry no language: theirs is the one the name spells; Matroska and MP4
// give codes (eng, fra, and deu or ger).
const std::vector<Stream> kNamedThree = {
    {44100, 2, L"English", 0x409}, {48000, 1, L"Fran\u00e7ais", 0x40C}, {22050, 2, L"Kommentar", 0x407}};
const FileCase kFileCases[] = {
    {L"ffmpeg-video-three.avi",
     {{44100, 2, L"English", 0}, {48000, 1, L"Fran\u00e7ais", 0}, {22050, 2, L"Director's commentary", 0}}},
    {L"gst-avimux-three.avi",
     {{44100, 2, L"Audio Track 1", 0}, {48000, 1, L"Audio Track 2", 0}, {22050, 2, L"Audio Track 3", 0}}},
    {L"ffmpeg-audio-three.mka", kNamedThree},
    {L"ffmpeg-flac-three.mkv", kNamedThree},
    {L"gst-matroskamux-languages.mka",
     {{44100, 2, L"English", 0x409}, {48000, 1, L"French", 0x40C}, {22050, 2, L"Kommentar", 0x407}}},
    // Opus streams at 48 and 24 kHz and Vorbis at 44.1 kHz: the file says
    // 48 kHz for both Opus streams, the splitter gives each its own rate.
    {L"ffmpeg-audio-three.webm",
     {{48000, 2, L"English", 0x409}, {44100, 1, L"Fran\u00e7ais (Canada)", 0xC0C}, {24000, 2, L"Kommentar", 0x407}}},
    {L"ffmpeg-pcm-three.mov", kNamedThree},
    {L"gst-qtmux-three.mov", kNamedThree},
    {L"gst-mp4mux-three.mp4", kNamedThree},
};

LCID ExpectedLcid(const Stream& stream)
{
    if (stream.lcid)
        return stream.lcid;
    char ansi[260] = "";
    WideCharToMultiByte(CP_ACP, 0, stream.name.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
    return LanguageToLcid(ansi);
}

// Every track as the menu lists it: its name, language and rate, and the
// switcher's input of that name. Checks each against the file's stream of
// that rate, that the tracks are the file's streams one for one and in file
// order, and that the input carrying it is fed at that stream's rate.
void ExpectTracksInFileOrder(IBaseFilter* switcher, const std::vector<Stream>& streams)
{
    ComRef<IAMStreamSelect> select;
    ASSERT_HR(S_OK, switcher->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(&select)));
    DWORD count = 0;
    ASSERT_HR(S_OK, select->Count(&count));
    ASSERT_EQ(streams.size(), count);
    size_t next = 0;  // the first stream a track may still be
    for (DWORD i = 0; i < count; ++i) {
        SCOPED_TRACE("track " + std::to_string(i + 1));
        AM_MEDIA_TYPE* type = nullptr;
        WCHAR* name = nullptr;
        LCID lcid = 0;
        ASSERT_HR(S_OK, select->Info(static_cast<LONG>(i), &type, nullptr, &lcid, nullptr, &name, nullptr, nullptr));
        ASSERT_TRUE(type && name);
        const std::wstring shown = name;
        CoTaskMemFree(name);
        ASSERT_EQ(FORMAT_WaveFormatEx, type->formattype);
        const WAVEFORMATEX* wave = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
        size_t k = next;
        while (k < streams.size() && (streams[k].rate != wave->nSamplesPerSec || streams[k].channels != wave->nChannels))
            ++k;
        DeleteMediaType(type);
        ASSERT_LT(k, streams.size()) << "a track of no stream's format, or out of file order";
        EXPECT_EQ(i, k) << "the file's streams one for one";
        next = k + 1;
        EXPECT_EQ(Utf8(streams[k].name), Utf8(shown));
        EXPECT_EQ(ExpectedLcid(streams[k]), lcid);

        // The pin of that name is the one that stream's audio comes in by.
        ComRef<IPin> input = FindPinById(switcher, shown.c_str());
        ASSERT_TRUE(input);
        AM_MEDIA_TYPE mt = {};
        ASSERT_TRUE(ConnectionType(input.Get(), &mt));
        EXPECT_EQ(streams[k].rate, reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat)->nSamplesPerSec);
        CoTaskMemFree(mt.pbFormat);
        if (mt.pUnk)
            mt.pUnk->Release();
    }
}

// ---- Through Wine's splitter ----

class WineSplitterGraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        watchdog_.reset(new CaseWatchdog(std::string(test->test_suite_name()) + "." + test->name(), 90000));
        ASSERT_HR(S_OK, com_.Result());
        ASSERT_TRUE(ModuleUnderTest::Instance().Loaded());
        ASSERT_HR(S_OK, ModuleUnderTest::Instance().RegisterServer());
    }
    void TearDown() override
    {
        {
            SavePromptWatch refuses;
            graph_.Release();
        }
        EXPECT_EQ(0, CUnknown::ActiveObjects());
        EXPECT_HR(S_OK, ModuleUnderTest::Instance().CanUnloadNow());
    }

    // RenderFile of a real muxer's file and the one switcher that took its
    // streams. Where Wine's builder made the graph short, as it does under
    // load with or without the switcher, the graph is built again with the
    // splitter RenderFile chose, and *leftOut takes the streams RenderFile
    // left out of the switcher.
    void RenderIntoSwitcher(const wchar_t* file, ComRef<IBaseFilter>* switcher, size_t* leftOut = nullptr)
    {
        const std::wstring path = RealMuxerFile(file);
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << "tools/real-muxer-files.sh makes it";
        SwitcherGraph made = RenderIntoOneSwitcher(graph_, path, kClsidSwitcher);
        ASSERT_TRUE(made.rendered == S_OK || made.rendered == VFW_S_PARTIAL_RENDER) << HrText(made.rendered);
        ASSERT_HR(S_OK, made.hr) << made.failedStep;
        if (!made.shortNote.empty())
            ::testing::Test::RecordProperty("short_" + CaseName(file), made.shortNote);
        if (leftOut)
            *leftOut = made.shortNote.empty() ? 0 : made.made.streams - made.made.intoSwitcher;
        std::vector<ComRef<IBaseFilter>> switchers = FiltersOfClass(graph_.Builder(), kClsidSwitcher);
        ASSERT_EQ(1u, switchers.size());
        *switcher = switchers[0];
    }

    std::unique_ptr<CaseWatchdog> watchdog_;
    ScopedCom com_;
    TestGraph graph_;
};

class WineSplitterRound : public WineSplitterGraph, public ::testing::WithParamInterface<FileCase> {};

// The order in which the splitter connected the file's streams, as their
// numbers in file order ("3 1 2"): the switcher's inputs in creation order.
std::string ConnectionOrder(IBaseFilter* switcher, const std::vector<Stream>& streams)
{
    std::string order;
    for (const ComRef<IPin>& pin : EnumeratePins(switcher)) {
        AM_MEDIA_TYPE mt = {};
        if (PinDirection(pin.Get()) != PINDIR_INPUT || !ConnectionType(pin.Get(), &mt))
            continue;
        const DWORD rate = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat)->nSamplesPerSec;
        CoTaskMemFree(mt.pbFormat);
        if (mt.pUnk)
            mt.pUnk->Release();
        for (size_t i = 0; i < streams.size(); ++i)
            if (streams[i].rate == rate)
                order += (order.empty() ? "" : " ") + std::to_string(i + 1);
    }
    return order;
}

TEST_P(WineSplitterRound, EveryTrackCarriesItsStreamsName)
{
    const FileCase& c = GetParam();
    ComRef<IBaseFilter> switcher;
    size_t leftOut = 0;
    ASSERT_NO_FATAL_FAILURE(RenderIntoSwitcher(c.file, &switcher, &leftOut));
    ::testing::Test::RecordProperty("order_" + CaseName(c.file), ConnectionOrder(switcher.Get(), c.streams));
    ExpectTracksInFileOrder(switcher.Get(), c.streams);
    ::testing::Test::RecordProperty("missing_" + CaseName(c.file), std::to_string(leftOut));
}

INSTANTIATE_TEST_SUITE_P(Files, WineSplitterRound, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return CaseName(info.param.file); });

// The rounds above in twelve processes of their own, two at a time:
// Wine's splitter orders its streams anew in each.
TEST(WineSplitterAcrossProcesses, TwelveProcesses)
{
    const int kRounds = 12, kAtOnce = 2;
    std::vector<ChildRun> runs(kRounds);
    for (int first = 0; first < kRounds; first += kAtOnce) {
        std::vector<std::thread> children;
        for (int round = first; round < first + kAtOnce && round < kRounds; ++round)
            children.emplace_back([&runs, round] { runs[round] = RunUnderLocale("C.UTF-8", "*/WineSplitterRound.*"); });
        for (std::thread& child : children)
            child.join();
    }
    int outOfOrder = 0, missing = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("process " + std::to_string(round + 1));
        const ChildRun& run = runs[round];
        ASSERT_TRUE(run.finished) << run.error;
        EXPECT_EQ(std::to_string(sizeof kFileCases / sizeof kFileCases[0]), AttributeOf(run.xml, "tests"));
        EXPECT_EQ("0", AttributeOf(run.xml, "failures")) << run.xml;
        EXPECT_EQ("0", AttributeOf(run.xml, "errors")) << run.xml;
        EXPECT_EQ(0, CountOf(run.xml, "<skipped")) << run.xml;
        std::string orders;
        bool inOrder = true;
        for (const FileCase& c : kFileCases) {
            const std::string order = PropertyOf(run.xml, ("order_" + CaseName(c.file)).c_str());
            orders += " [" + order + "]";
            inOrder = inOrder && order == "1 2 3";
            missing += std::atoi(PropertyOf(run.xml, ("missing_" + CaseName(c.file)).c_str()).c_str());
        }
        std::printf("process %d: the splitter connected the streams%s; %d graphs built again\n", round + 1,
                    orders.c_str(), CountOf(run.xml, "name=\"short_"));
        outOfOrder += inOrder ? 0 : 1;
    }
    std::printf("some file out of order in %d of %d processes; RenderFile left %d of %d streams out of the switcher\n",
                outOfOrder, kRounds, missing, static_cast<int>(kRounds * 3 * (sizeof kFileCases / sizeof kFileCases[0])));
}

// ---- What Wine's splitter tells of its pins ----

// Printed for the README's account of the platform, for every real muxer's
// file: each upstream pin's name, id, media type and format, the interfaces
// it and its filter offer, and the splitter's own stream list if it has one.
const wchar_t* const kProbedFiles[] = {
    L"ffmpeg-video-three.avi",   L"gst-avimux-three.avi",       L"ffmpeg-audio-three.mka",
    L"ffmpeg-video-three.mkv",   L"ffmpeg-flac-three.mkv",      L"ffmpeg-audio-three.webm",
    L"gst-matroskamux-three.mka", L"gst-matroskamux-languages.mka", L"ffmpeg-pcm-three.mov",
    L"ffmpeg-aac-three.mp4",     L"gst-qtmux-three.mov",        L"gst-mp4mux-three.mp4",
};

std::string GuidText(REFGUID guid)
{
    WCHAR text[64] = L"";
    StringFromGUID2(guid, text, 64);
    return Utf8(text);
}

bool Offers(IUnknown* object, REFIID iid)
{
    IUnknown* face = nullptr;
    if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&face))) || !face)
        return false;
    face->Release();
    return true;
}

class UpstreamPins : public WineSplitterGraph, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(UpstreamPins, PrintWhatTheSplitterTells)
{
    const std::wstring path = RealMuxerFile(GetParam());
    ASSERT_HR(S_OK, graph_.Create());
    HRESULT hr = graph_.Builder()->RenderFile(path.c_str(), nullptr);
    std::printf("%s: RenderFile %s\n", Utf8(GetParam()).c_str(), HrText(hr).c_str());
    if (FAILED(hr))
        return;
    std::vector<ComRef<IBaseFilter>> switchers = FiltersOfClass(graph_.Builder(), kClsidSwitcher);
    if (switchers.empty()) {
        std::printf("  no switcher in the graph\n");
        return;
    }
    for (const ComRef<IPin>& input : EnumeratePins(switchers[0].Get())) {
        ComRef<IPin> peer = ConnectedPeer(input.Get());
        if (!peer || PinDirection(input.Get()) != PINDIR_INPUT)
            continue;
        ComRef<IBaseFilter> owner = OwnerOf(peer.Get());
        FILTER_INFO info = {};
        if (owner && SUCCEEDED(owner->QueryFilterInfo(&info)) && info.pGraph)
            info.pGraph->Release();
        AM_MEDIA_TYPE mt = {};
        ASSERT_TRUE(ConnectionType(input.Get(), &mt));
        std::printf("  %s <- %s pin \"%s\" id \"%s\" class %s\n", Utf8(PinName(input.Get())).c_str(),
                    Utf8(info.achName).c_str(), Utf8(PinName(peer.Get())).c_str(), Utf8(PinId(peer.Get())).c_str(),
                    GuidText(ClassOf(owner.Get())).c_str());
        std::printf("    subtype %s format %s (%lu bytes)", GuidText(mt.subtype).c_str(),
                    GuidText(mt.formattype).c_str(), mt.cbFormat);
        if (mt.formattype == FORMAT_WaveFormatEx && mt.cbFormat >= sizeof(WAVEFORMATEX) - 2) {
            const WAVEFORMATEX* wave = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
            std::printf(" tag 0x%x %lu Hz %u ch %u bits", wave->wFormatTag, wave->nSamplesPerSec, wave->nChannels,
                        wave->wBitsPerSample);
        }
        std::printf("\n    pin: IPropertyBag %d IMediaSeeking %d IAMStreamConfig %d; filter: IAMStreamSelect %d "
                    "IPropertyBag %d IAMMediaContent %d IPersistMediaPropertyBag %d IFileSourceFilter %d\n",
                    Offers(peer.Get(), IID_IPropertyBag), Offers(peer.Get(), IID_IMediaSeeking),
                    Offers(peer.Get(), IID_IAMStreamConfig), Offers(owner.Get(), IID_IAMStreamSelect),
                    Offers(owner.Get(), IID_IPropertyBag), Offers(owner.Get(), IID_IAMMediaContent),
                    Offers(owner.Get(), IID_IPersistMediaPropertyBag), Offers(owner.Get(), IID_IFileSourceFilter));
        ComRef<IAMStreamSelect> select = owner.As<IAMStreamSelect>(IID_IAMStreamSelect);
        DWORD count = 0;
        if (select && SUCCEEDED(select->Count(&count))) {
            for (DWORD i = 0; i < count; ++i) {
                WCHAR* name = nullptr;
                LCID lcid = 0;
                DWORD group = 0;
                if (SUCCEEDED(select->Info(static_cast<LONG>(i), nullptr, nullptr, &lcid, &group, &name, nullptr,
                                           nullptr)))
                    std::printf("    splitter stream %lu: \"%s\" lcid 0x%lx group %lu\n", i,
                                name ? Utf8(name).c_str() : "", lcid, group);
                CoTaskMemFree(name);
            }
        }
        if (mt.pbFormat)
            CoTaskMemFree(mt.pbFormat);
        if (mt.pUnk)
            mt.pUnk->Release();
    }
    std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(Files, UpstreamPins, ::testing::ValuesIn(kProbedFiles),
                         [](const auto& info) { return CaseName(info.param); });

// ---- Tags and the default track, through Wine's splitter ----

class RenderedFile : public WineSplitterGraph {};

TEST_F(RenderedFile, ContentTagsOfMatroskaAndQuickTimeReachMediaContent)
{
    for (const wchar_t* file : {L"ffmpeg-audio-three.mka", L"ffmpeg-pcm-three.mov"}) {
        SCOPED_TRACE(Utf8(file));
        ComRef<IBaseFilter> switcher;
        ASSERT_NO_FATAL_FAILURE(RenderIntoSwitcher(file, &switcher));
        ComRef<IAMMediaContent> content = switcher.As<IAMMediaContent>(IID_IAMMediaContent);
        ASSERT_TRUE(content);
        struct Getter {
            HRESULT (STDMETHODCALLTYPE IAMMediaContent::*get)(BSTR*);
            const wchar_t* expected;
        };
        const Getter getters[] = {
            {&IAMMediaContent::get_Title, L"A Film Nobody Here Made"},
            {&IAMMediaContent::get_AuthorName, L"Debian's ffmpeg"},
            {&IAMMediaContent::get_Copyright, L"Nobody, 2026"},
            {&IAMMediaContent::get_Description, L"Three tones"},
        };
        for (const Getter& g : getters) {
            BSTR value = nullptr;
            EXPECT_HR(S_OK, (content.Get()->*g.get)(&value));
            EXPECT_EQ(Utf8(g.expected), Utf8(value ? value : L""));
            SysFreeString(value);
        }
        BSTR rating = nullptr;
        EXPECT_HR(VFW_E_NOT_FOUND, content->get_Rating(&rating));
        content.Reset();
        switcher.Reset();
        SavePromptWatch refuses;
        graph_.Release();
    }
}

// Reports the default track and the track that plays, for the parent below.
TEST_F(RenderedFile, DefaultTrackOfThisLocale)
{
    for (const wchar_t* file : {L"gst-matroskamux-languages.mka", L"ffmpeg-audio-three.mka"}) {
        ComRef<IBaseFilter> switcher;
        ASSERT_NO_FATAL_FAILURE(RenderIntoSwitcher(file, &switcher));
        ComRef<ISwitcherControl> control = switcher.As<ISwitcherControl>(IID_ISwitcherControl);
        ComRef<IAMStreamSelect> select = switcher.As<IAMStreamSelect>(IID_IAMStreamSelect);
        ASSERT_TRUE(control && select);
        LONG number = 0;
        ASSERT_HR(S_OK, control->GetDefaultTrack(&number));
        DWORD count = 0;
        ASSERT_HR(S_OK, select->Count(&count));
        std::string enabled;
        for (DWORD i = 0; i < count; ++i) {
            DWORD flags = 0;
            ASSERT_HR(S_OK, select->Info(static_cast<LONG>(i), nullptr, &flags, nullptr, nullptr, nullptr, nullptr,
                                         nullptr));
            if (flags & AMSTREAMSELECTINFO_ENABLED)
                enabled += std::to_string(i + 1);
        }
        ::testing::Test::RecordProperty("default_" + CaseName(file), std::to_string(number) + "/" + enabled);
        control.Reset();
        select.Reset();
        switcher.Reset();
        SavePromptWatch refuses;
        graph_.Release();
    }
}

// Under each user's locale: the track in the user's language is the default
// and plays, where the file's flags choose none (matroskamux flags every
// track default); where they choose one (ffmpeg's second track), it wins.
TEST(DefaultTrackAcrossLocales, FollowsTheUsersLanguage)
{
    struct Locale {
        const char* lcAll;
        const char* languages;  // default/enabled of gst-matroskamux-languages.mka
    };
    const Locale locales[] = {{"de_DE.UTF-8", "3/3"}, {"fr_FR.UTF-8", "2/2"}, {"en_US.UTF-8", "1/1"}};
    for (const Locale& locale : locales) {
        SCOPED_TRACE(locale.lcAll);
        ChildRun run = RunUnderLocale(locale.lcAll, "RenderedFile.DefaultTrackOfThisLocale");
        ASSERT_TRUE(run.finished) << run.error;
        EXPECT_EQ("0", AttributeOf(run.xml, "failures")) << run.xml;
        EXPECT_EQ(locale.languages, PropertyOf(run.xml, "default_gst_matroskamux_languages_mka"));
        EXPECT_EQ("2/2", PropertyOf(run.xml, "default_ffmpeg_audio_three_mka"));
    }
}

// ---- A splitter that keeps its own order, modelled ----

class OrderedSource : public SwitcherTest {
protected:
    // The real file behind a reader, a source with one pin per stream (each
    // reporting its stream's name when names are given), and the switcher,
    // its inputs connected in the order given (stream numbers from 1).
    // The reader reports the real file's path, or the one given.
    void Build(const wchar_t* file, const std::vector<Stream>& streams, const std::vector<int>& order,
               bool pinsReportNames, const std::wstring& reportedPath = std::wstring())
    {
        ByteFileSourceOptions reader;
        reader.fileName = RealMuxerFile(file);
        ASSERT_TRUE(ReadFileBytes(reader.fileName, &reader.bytes)) << "tools/real-muxer-files.sh makes it";
        if (!reportedPath.empty())
            reader.fileName = reportedPath;
        ComRef<ByteFileSource> fileSource = ByteFileSource::Create(reader);
        ASSERT_HR(S_OK, AddFilter(fileSource.Get(), L"File Source"));
        std::vector<CMediaType> types;
        for (const Stream& s : streams)
            types.push_back(PcmType(s.rate, s.channels, 16));
        source_ = AddSource(types);
        if (pinsReportNames)
            for (size_t i = 0; i < streams.size(); ++i)
                source_->Pin(static_cast<int>(i))->ReportStreamName(streams[i].name);
        ASSERT_HR(S_OK, AddSwitcherToGraph());
        for (int number : order)
            ASSERT_HR(S_OK, ConnectToFreeInput(source_, number - 1)) << "stream " << number;
    }

    TestSource* source_ = nullptr;
};

// Every order in which three streams of distinct formats can connect.
class EveryOrder : public OrderedSource, public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(EveryOrder, ThreeStreamsToldByTheirFormats)
{
    const FileCase& c = kFileCases[0];
    ASSERT_NO_FATAL_FAILURE(Build(c.file, c.streams, GetParam(), false));
    ExpectTracksInFileOrder(switcher_.Get(), c.streams);
}

INSTANTIATE_TEST_SUITE_P(Connections, EveryOrder,
                         ::testing::Values(std::vector<int>{1, 2, 3}, std::vector<int>{1, 3, 2},
                                           std::vector<int>{2, 1, 3}, std::vector<int>{2, 3, 1},
                                           std::vector<int>{3, 1, 2}, std::vector<int>{3, 2, 1}),
                         [](const auto& info) {
                             std::string name = "order";
                             for (int n : info.param)
                                 name += std::to_string(n);
                             return name;
                         });

// Eight streams of one format: only the names the pins report tell them
// apart. Without them the tracks go first come first served.
class EqualFormats : public OrderedSource, public ::testing::WithParamInterface<bool> {};

TEST_P(EqualFormats, ToldApartByTheNamesThePinsReport)
{
    std::vector<Stream> streams;
    for (int i = 1; i <= 8; ++i)
        streams.push_back({8000, 1, L"Track " + std::to_wstring(i) + L" at " + std::to_wstring(200 + 100 * i) + L" Hz",
                           0});
    const bool reportsNames = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build(L"ffmpeg-audio-eight.avi", streams, {8, 3, 5, 1, 2, 7, 4, 6}, reportsNames));
    ASSERT_NO_FATAL_FAILURE(ExpectTracksInFileOrder(switcher_.Get(), streams));
    if (reportsNames) {
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            ComRef<IPin> input = FindPinById(switcher_.Get(), streams[i].name.c_str());
            ASSERT_TRUE(input);
            EXPECT_EQ(source_->PinRef(i).Get(), ConnectedPeer(input.Get()).Get());
        }
    } else {
        ComRef<IPin> first = FindPinById(switcher_.Get(), streams[0].name.c_str());
        ASSERT_TRUE(first);
        EXPECT_EQ(source_->PinRef(7).Get(), ConnectedPeer(first.Get()).Get()) << "the first to connect";
    }
}

INSTANTIATE_TEST_SUITE_P(Pins, EqualFormats, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ReportingNames" : "Silent"; });

// The settings file's keys, the default track and the control interface's
// indexes go by the file's streams, whichever input each came by.
TEST_F(OrderedSource, SettingsAndTheDefaultBelongToTheirStreams)
{
    SourceSettings settings;
    ASSERT_TRUE(settings.Set("Audio_1", "0x407"));
    ASSERT_TRUE(settings.Set("Audio_3", "Kommentar"));
    ASSERT_TRUE(settings.Set("Audio_def", "3"));
    const FileCase& c = kFileCases[0];
    ASSERT_NO_FATAL_FAILURE(Build(c.file, c.streams, {3, 1, 2}, false, settings.MediaPath()));
    std::vector<Stream> expected = c.streams;
    expected[0].name = Widen(DisplayName(0x407));
    expected[0].lcid = 0x407;
    expected[2].name = L"Kommentar";
    expected[2].lcid = 0;  // the language the name spells, if any
    ASSERT_NO_FATAL_FAILURE(ExpectTracksInFileOrder(switcher_.Get(), expected));

    ComRef<ISwitcherControl> control = switcher_.As<ISwitcherControl>(IID_ISwitcherControl);
    ComRef<IAMStreamSelect> select = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
    ASSERT_TRUE(control && select);
    LONG number = 0;
    ASSERT_HR(S_OK, control->GetDefaultTrack(&number));
    EXPECT_EQ(3, number);
    DWORD flags = 0;
    ASSERT_HR(S_OK, select->Info(2, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(flags & AMSTREAMSELECTINFO_ENABLED) << "the default track is the active one";
    // The first input to connect carried the file's third stream.
    EXPECT_EQ(source_->PinRef(2).Get(), ConnectedPeer(SwitcherPin(0).Get()).Get());
    char name[260] = "";
    ASSERT_HR(S_OK, control->GetTrackName(2, name));
    EXPECT_STREQ("Kommentar", name);
    LCID lcid = 0;
    ASSERT_HR(S_OK, control->GetTrackLCID(0, &lcid));
    EXPECT_EQ(0x407u, lcid);
    EXPECT_HR(S_FALSE, control->GetTrackLCID(3, &lcid)) << "the free input is no track";
}

}  // namespace
}  // namespace qxtest
