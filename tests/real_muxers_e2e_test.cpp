// Files that nobody here wrote, made at test time by Debian's ffmpeg and
// GStreamer's avimux, through Wine's File Source and AVI splitter with the
// module registered and nothing of the tests' own in the graph: every track is
// listed by its stream's name, the file's title and artist reach
// IAMMediaContent, and languages set on the tracks survive the save loop
// (the question answered Yes, the real QXAVILNG.EXE patching the file) into
// the next RenderFile, although ffmpeg puts its stream headers far beyond the
// file's first 4096 bytes.
//
// Names and languages go by the switcher's track order, which follows the
// file's audio headers; Wine's splitter hands the streams to the inputs in an
// order of its own, so no input is known here by its position.
// test-lock: registry desktop
// test-fixture: real-muxer-files
#include "Unknown.h"
#include "catalogue/LanguageLookup.h"
#include "include/ISwitcherControl.h"
#include "tests/kit/CatalogueFixture.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/DialogAnswerer.h"
#include "tests/kit/GraphFilters.h"
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/HResult.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/RealMuxerFiles.h"
#include "tests/kit/SavePromptWatch.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/ShortGraph.h"
#include "tests/kit/SwitcherIds.h"
#include "tests/kit/TestGraph.h"
#include "tests/kit/VectorByteFile.h"
#include "tools/qxavilng/AviLanguagePatch.h"

#include <dshow.h>
#include <gtest/gtest.h>
#include <qnetwork.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qxtest {
namespace {

std::string Narrow(const std::wstring& text)
{
    return Utf8(text);
}

// The file's audio stream headers' languages, read by the editor's own walk.
std::vector<uint16_t> AudioLanguages(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> words;
    avilng::AviHeaderLayout layout;
    VectorByteFile file(bytes);
    if (!ReadFileBytes(path, &bytes) || avilng::ReadAviHeaderLayout(file, &layout) != avilng::LayoutError::None)
        return words;
    for (const avilng::LanguageWord& word : layout.audio)
        words.push_back(word.value);
    return words;
}

class RealMuxers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A hang in Wine's graph names the case and prints every thread's stack.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        watchdog_.reset(new CaseWatchdog(std::string(test->test_suite_name()) + "." + test->name(), 90000));
        ASSERT_HR(S_OK, com_.Result());
        ASSERT_TRUE(Module().Loaded()) << Narrow(Module().LoadError());
        ASSERT_HR(S_OK, Module().RegisterServer());
    }

    void TearDown() override
    {
        Drop();
        EXPECT_EQ(0, CUnknown::ActiveObjects()) << "test filters still alive";
        EXPECT_HR(S_OK, Module().CanUnloadNow()) << "a switcher outlived its graph";
    }

    static ModuleUnderTest& Module() { return ModuleUnderTest::Instance(); }

    // RenderFile of the file, and the one switcher it brought in. Where Wine's
    // builder left a stream out of the switcher, as it does under load with or
    // without the switcher, the test builds the graph in RenderFile's order
    // and says so.
    void Render(const std::wstring& path)
    {
        ASSERT_FALSE(path.empty()) << "QX_BUILD is not set: run through ctest";
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()))
            << Narrow(path) << " is missing: tools/real-muxer-files.sh makes it";
        SwitcherGraph made = RenderIntoOneSwitcher(graph_, path, kClsidSwitcher);
        ASSERT_TRUE(made.rendered == S_OK || made.rendered == VFW_S_PARTIAL_RENDER) << HrText(made.rendered);
        ASSERT_HR(S_OK, made.hr) << made.failedStep;
        if (!made.shortNote.empty())
            RecordProperty("short_graph", made.shortNote);
        std::vector<ComRef<IBaseFilter>> switchers = FiltersOfClass(graph_.Builder(), kClsidSwitcher);
        ASSERT_EQ(1u, switchers.size()) << "one switcher for every track";
        switcher_ = switchers[0];
        control_ = switcher_.As<ISwitcherControl>(IID_ISwitcherControl);
        ASSERT_TRUE(control_);
    }

    // The graph goes, the switcher with it; a question it asks is answered No.
    void Drop()
    {
        control_.Reset();
        SavePromptWatch refuses;
        graph_.Release();
        switcher_.Reset();
    }

    // Every track's name as players see it (IAMStreamSelect::Info) and its LCID.
    struct Track {
        std::wstring name;
        LCID lcid;
    };
    std::vector<Track> Tracks()
    {
        std::vector<Track> tracks;
        ComRef<IAMStreamSelect> select = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
        DWORD count = 0;
        if (!select || FAILED(select->Count(&count)))
            return tracks;
        for (DWORD i = 0; i < count; ++i) {
            WCHAR* name = nullptr;
            LCID lcid = 0;
            EXPECT_HR(S_OK, select->Info(static_cast<LONG>(i), nullptr, nullptr, &lcid, nullptr, &name, nullptr,
                                         nullptr));
            tracks.push_back({name ? name : L"", lcid});
            CoTaskMemFree(name);
        }
        return tracks;
    }

    // A real muxer's file copied under a new name into a folder; empty when
    // the file is missing or cannot be copied.
    static std::wstring CopyOf(const wchar_t* file, const ScratchFolder& folder, const wchar_t* name,
                               std::vector<uint8_t>* bytes)
    {
        if (!ReadFileBytes(RealMuxerFile(file), bytes))
            return {};
        std::wstring path = folder.PathOf(name);
        return WriteFileBytes(path, *bytes) ? path : std::wstring();
    }

    // The file rendered, its tracks given these languages and this default
    // through the control interface.
    void RenderAndSetLanguages(const std::wstring& path, const std::vector<LCID>& languages, LONG defaultTrack)
    {
        ASSERT_NO_FATAL_FAILURE(Render(path));
        ASSERT_EQ(languages.size(), Tracks().size());
        for (size_t i = 0; i < languages.size(); ++i)
            ASSERT_HR(S_OK, control_->SetTrackLCID(static_cast<LONG>(i), languages[i]));
        ASSERT_HR(S_OK, control_->SetDefaultTrack(defaultTrack));
        control_.Reset();
    }

    // The switcher leaves its graph, its question answered Yes; the question's
    // text, empty when none came. The graph goes.
    std::wstring LeaveSayingYes()
    {
        std::wstring question;
        {
            DialogAnswerer answerer(L"Question", [&](HWND box) {
                question = MessageBoxWideText(box);
                ClickButton(box, IDYES);
            });
            EXPECT_HR(S_OK, graph_.Builder()->RemoveFilter(switcher_.Get()));
            answerer.Finish();
        }
        graph_.Release();
        switcher_.Reset();
        return question;
    }

    // RenderFile again: every track has its language, shown by its display
    // name, and the default is the one set.
    void ExpectLanguagesOnRendering(const std::wstring& path, const std::vector<LCID>& languages, LONG defaultTrack)
    {
        ASSERT_NO_FATAL_FAILURE(Render(path));
        std::vector<Track> tracks = Tracks();
        ASSERT_EQ(languages.size(), tracks.size());
        for (size_t i = 0; i < languages.size(); ++i) {
            SCOPED_TRACE("track " + std::to_string(i + 1));
            EXPECT_EQ(languages[i], tracks[i].lcid);
            EXPECT_EQ(Widen(DisplayName(languages[i])), tracks[i].name);
        }
        LONG stored = 0;
        EXPECT_HR(S_OK, control_->GetDefaultTrack(&stored));
        EXPECT_EQ(defaultTrack, stored);
        Drop();
    }

    std::unique_ptr<CaseWatchdog> watchdog_;
    ScopedCom com_;
    TestGraph graph_;
    ComRef<IBaseFilter> switcher_;
    ComRef<ISwitcherControl> control_;
};

struct NamesCase {
    const wchar_t* file;
    std::vector<std::wstring> names;  // in track order
};

void PrintTo(const NamesCase& c, std::ostream* os)
{
    *os << Narrow(c.file);
}

const NamesCase kNamesCases[] = {
    {L"ffmpeg-video-three.avi", {L"English", L"Fran\u00e7ais", L"Director's commentary"}},
    {L"ffmpeg-audio-one.avi", {L"Only track"}},
    {L"ffmpeg-audio-eight.avi",
     {L"Track 1 at 300 Hz", L"Track 2 at 400 Hz", L"Track 3 at 500 Hz", L"Track 4 at 600 Hz", L"Track 5 at 700 Hz",
      L"Track 6 at 800 Hz", L"Track 7 at 900 Hz", L"Track 8 at 1000 Hz"}},
    // avimux writes no stream names.
    {L"gst-avimux-three.avi", {L"Audio Track 1", L"Audio Track 2", L"Audio Track 3"}},
};

class StreamNames : public RealMuxers, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(StreamNames, EveryTrackListedByItsStreamsName)
{
    const NamesCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Render(RealMuxerFile(c.file)));
    std::vector<Track> tracks = Tracks();
    ASSERT_EQ(c.names.size(), tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE("track " + std::to_string(i + 1));
        EXPECT_EQ(Narrow(c.names[i]), Narrow(tracks[i].name));
        char ansi[260] = "";
        WideCharToMultiByte(CP_ACP, 0, c.names[i].c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
        EXPECT_EQ(LanguageToLcid(ansi), tracks[i].lcid);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, StreamNames, ::testing::ValuesIn(kNamesCases), [](const auto& info) {
    std::string name = Narrow(info.param.file);
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// Under Wine no filter publishes a media property bag: the file's INFO list
// gives the texts.
TEST_F(RealMuxers, TitleAndAuthorThroughMediaContent)
{
    ASSERT_NO_FATAL_FAILURE(Render(RealMuxerFile(L"ffmpeg-video-three.avi")));
    ComRef<IAMMediaContent> content = switcher_.As<IAMMediaContent>(IID_IAMMediaContent);
    ASSERT_TRUE(content);
    BSTR title = nullptr, author = nullptr, rating = nullptr;
    ASSERT_HR(S_OK, content->get_Title(&title));
    ASSERT_HR(S_OK, content->get_AuthorName(&author));
    EXPECT_EQ(L"A Film Nobody Here Made", std::wstring(title));
    EXPECT_EQ(L"Debian's ffmpeg", std::wstring(author));
    EXPECT_HR(VFW_E_NOT_FOUND, content->get_Rating(&rating));
    SysFreeString(title);
    SysFreeString(author);
}

// Languages set through the control interface, the filter leaving the graph,
// Yes to its question, the real editor beside the module patching the file,
// RenderFile again: the tracks have the languages that were set.
TEST_F(RealMuxers, SaveLoopKeepsTheLanguagesOfAnFfmpegFile)
{
    ScratchFolder folder(L"qxreal");
    ASSERT_TRUE(folder.Made()) << folder.Error();
    std::vector<uint8_t> original;
    const std::wstring path = CopyOf(L"ffmpeg-video-three.avi", folder, L"film from ffmpeg.avi", &original);
    ASSERT_FALSE(path.empty()) << "tools/real-muxer-files.sh makes the file";

    const std::vector<LCID> languages = {0x407, 0x40C, 0x410};
    ASSERT_NO_FATAL_FAILURE(RenderAndSetLanguages(path, languages, 2));
    EXPECT_FALSE(LeaveSayingYes().empty()) << "no save question";

    // The editor runs on its own; the file tells when it is done.
    const std::vector<uint16_t> expected = {0x407, 0x40C, 0x410};
    std::vector<uint16_t> words;
    for (DWORD waited = 0; waited < 30000 && (words = AudioLanguages(path)) != expected; waited += 100)
        Sleep(100);
    ASSERT_EQ(expected, words) << "the editor did not patch the file";

    ASSERT_NO_FATAL_FAILURE(ExpectLanguagesOnRendering(path, languages, 2));
    // Wine's helpers may hold the file a moment after the graph has gone.
    for (int i = 0; i < 50 && !DeleteFileW(path.c_str()); ++i)
        Sleep(100);
}

// The settings file's question for a file the editor cannot tag.
std::wstring KeepQuestion(const std::wstring& film, const std::wstring& settings)
{
    return L"The audio track languages or the default audio track of\r\n" + film +
           L"\r\nhave been changed. Only AVI files can be tagged with them.\r\n\r\n"
           L"Do you want to keep them in the settings file\r\n" +
           settings + L" ?";
}

std::wstring SettingText(const std::wstring& settings, const wchar_t* key)
{
    wchar_t value[64] = L"";
    GetPrivateProfileStringW(L"QXT", key, L"(missing)", value, 64, settings.c_str());
    return value;
}

// A Matroska file, which the editor cannot tag: languages set through the
// control interface, Yes to the question, and the next RenderFile reads them
// from the settings file beside the film, ahead of the names and languages
// that ffmpeg wrote into it; the film itself is not touched.
TEST_F(RealMuxers, LanguagesOfAMatroskaFileAreKeptInTheSettingsFile)
{
    ScratchFolder folder(L"qxreal");
    ASSERT_TRUE(folder.Made());
    std::vector<uint8_t> original;
    const std::wstring path =
        CopyOf(L"ffmpeg-audio-three.mka", folder, L"Film From ffmpeg.mkv", &original);
    ASSERT_FALSE(path.empty()) << "tools/real-muxer-files.sh makes the file";
    const std::wstring settings = folder.PathOf(L"Film From ffmpeg.qxt");

    const std::vector<LCID> languages = {0x407, 0x40C, 0x410};
    ASSERT_NO_FATAL_FAILURE(RenderAndSetLanguages(path, languages, 3));
    EXPECT_EQ(Narrow(KeepQuestion(path, settings)), Narrow(LeaveSayingYes()));

    EXPECT_EQ(L"0x407", SettingText(settings, L"Audio_1"));
    EXPECT_EQ(L"0x40c", SettingText(settings, L"Audio_2"));
    EXPECT_EQ(L"0x410", SettingText(settings, L"Audio_3"));
    EXPECT_EQ(L"3", SettingText(settings, L"Audio_def"));
    std::vector<uint8_t> after;
    ASSERT_TRUE(ReadFileBytes(path, &after));
    EXPECT_TRUE(after == original) << "the film was changed";

    ASSERT_NO_FATAL_FAILURE(ExpectLanguagesOnRendering(path, languages, 3));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, settings.c_str());
    for (int i = 0; i < 50 && !DeleteFileW(path.c_str()); ++i)
        Sleep(100);
}

}  // namespace
}  // namespace qxtest
