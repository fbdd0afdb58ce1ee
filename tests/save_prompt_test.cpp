// The save question when the switcher leaves its graph with changed track
// data, and the tag editor it starts on Yes: when it asks, what it asks, the
// editor's parameters, and where the editor is looked for. The switcher comes
// from a copy of the module in a folder of its own, so that the tests can put
// a stand-in editor, which records how it was started, beside the module.
// Windows, focus and message boxes of one desktop: one such test at a time.
// test-lock: desktop
#include "Unknown.h"
#include "include/ISwitcherControl.h"
#include "tests/kit/DialogAnswerer.h"
#include "tests/kit/HResult.h"
#include "tests/kit/MediaTypes.h"
#include "tests/kit/ModuleCopy.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/SavePromptWatch.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/TestGraph.h"
#include "tests/kit/TestSource.h"
#include "tests/kit/TwoLanguageMovie.h"
#include "tools/avi/AviWriter.h"

#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qxtest {
namespace {

const wchar_t kEditor[] = L"QXAVILNG.EXE";
const wchar_t kRecord[] = L"QXAVILNG.cmdline";
const DWORD kRecordWaitMs = 20000;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::string Question(const std::string& path)
{
    return "At least one Audio Track Name, LCID, or Default Audio Track has been changed in\r\n" + path +
           ".\r\n\r\nDo you want to save changes ?";
}

bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The complete lines of a record, as the stand-in editor wrote them.
std::vector<std::string> RecordLines(const std::wstring& path)
{
    std::vector<std::string> lines;
    std::ifstream file(Narrow(path), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    std::string text = content.str();
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Waits for a started editor to have written its line.
std::vector<std::string> WaitForRecord(const std::wstring& path, size_t lines)
{
    DWORD start = GetTickCount();
    std::vector<std::string> got = RecordLines(path);
    while (got.size() < lines && GetTickCount() - start < kRecordWaitMs) {
        Sleep(20);
        got = RecordLines(path);
    }
    return got;
}

// A command line split into the program, as written, and what follows it.
struct Launch {
    std::string program;
    std::string parameters;
};

Launch Split(const std::string& commandLine)
{
    Launch launch;
    size_t end;
    if (!commandLine.empty() && commandLine[0] == '"') {
        end = commandLine.find('"', 1);
        end = end == std::string::npos ? commandLine.size() : end + 1;
        launch.program = commandLine.substr(1, end - 2);
    } else {
        end = commandLine.find(' ');
        end = end == std::string::npos ? commandLine.size() : end;
        launch.program = commandLine.substr(0, end);
    }
    if (end < commandLine.size() && commandLine[end] == ' ')
        end++;
    launch.parameters = commandLine.substr(end);
    return launch;
}

struct Answered {
    bool asked = false;
    std::string text;
    std::wstring wideText;
    bool yesAndNo = false;
};

// A switcher from the module copy with tracks from a test source that poses
// as the file's reader, in Wine's filter graph.
class SavePrompt : public ::testing::Test {
protected:
    static void SetUpTestSuite() { copy_ = new ModuleCopy(L"qxswitch-save-prompt"); }
    static void TearDownTestSuite()
    {
        delete copy_;
        copy_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_HR(S_OK, com_.Result());
        ASSERT_TRUE(copy_->Loaded()) << Narrow(copy_->Error());
        RemoveEditor();
    }
    void TearDown() override
    {
        control_.Reset();
        {
            // A switcher still in the graph asks once more as the graph goes.
            SavePromptWatch refuses;
            graph_.Stop();
            for (IBaseFilter* filter : {static_cast<IBaseFilter*>(source_.Get()), switcher_.Get()}) {
                if (filter)
                    for (const ComRef<IPin>& pin : EnumeratePins(filter))
                        pin->Disconnect();
            }
            graph_.Release();
        }
        source_.Reset();
        if (switcher_) {
            EXPECT_EQ(0u, switcher_.ReleaseAndCount()) << "the switcher outlived the test";
        }
        EXPECT_EQ(0, CUnknown::ActiveObjects()) << "test filters still alive";
        EXPECT_HR(S_OK, copy_->CanUnloadNow());
        RemoveEditor();
    }

    // One track per LCID, each given its LCID through the control interface,
    // which counts as a change; no LCIDs, no tracks changed.
    void Build(const std::wstring& path, const std::vector<LCID>& lcids)
    {
        ASSERT_HR(S_OK, graph_.Create());
        TestSourceOptions options;
        options.fileName = path;
        size_t tracks = lcids.empty() ? 2 : lcids.size();
        source_ = TestSource::Create(std::vector<CMediaType>(tracks, PcmType(44100, 2, 16)), options);
        ASSERT_TRUE(source_);
        ASSERT_HR(S_OK, graph_.Add(source_.Get(), L"Source"));
        HRESULT hr = E_FAIL;
        switcher_ = copy_->CreateSwitcher(&hr);
        ASSERT_HR(S_OK, hr);
        ASSERT_HR(S_OK, graph_.Add(switcher_.Get(), L"Switcher"));
        for (size_t i = 0; i < tracks; i++) {
            ComRef<IPin> free = LastPin(switcher_.Get());
            if (!free || PinDirection(free.Get()) != PINDIR_INPUT)
                free = PinAt(switcher_.Get(), 0);
            ASSERT_HR(S_OK, graph_.Connect(source_->PinRef(static_cast<int>(i)).Get(), free.Get()));
        }
        control_ = switcher_.As<ISwitcherControl>(IID_ISwitcherControl);
        ASSERT_TRUE(control_);
        for (size_t i = 0; i < lcids.size(); i++)
            ASSERT_HR(S_OK, control_->SetTrackLCID(static_cast<LONG>(i), lcids[i]));
    }

    // Removes the switcher from the graph, answering its question, if any,
    // with the given button.
    Answered Leave(int answer)
    {
        Answered answered;
        DialogAnswerer answerer(L"Question", [&](HWND box) {
            answered.text = MessageBoxText(box);
            answered.wideText = MessageBoxWideText(box);
            answered.yesAndNo = GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO);
            ClickButton(box, answer);
        });
        EXPECT_HR(S_OK, graph_.Builder()->RemoveFilter(switcher_.Get()));
        answered.asked = answerer.Finish();
        return answered;
    }

    // Puts the switcher back into the graph; false when that asked anything.
    bool RejoinWithoutQuestion()
    {
        DialogAnswerer answerer(L"Question", [](HWND box) { ClickButton(box, IDNO); });
        EXPECT_HR(S_OK, graph_.Add(switcher_.Get(), L"Switcher"));
        return !answerer.Finish();
    }

    static std::wstring ModuleFolder() { return copy_->Folder(); }
    static std::wstring Record() { return ModuleFolder() + kRecord; }

    static void PlaceEditor(const std::wstring& folder)
    {
        std::wstring standIn = ProgramFolder() + L"editor_standin.exe";
        ASSERT_TRUE(CopyFileW(standIn.c_str(), (folder + kEditor).c_str(), FALSE)) << Narrow(standIn);
    }
    static void RemoveEditor()
    {
        DeleteFileW((ModuleFolder() + kEditor).c_str());
        DeleteFileW(Record().c_str());
    }

    static ModuleCopy* copy_;
    ScopedCom com_;
    TestGraph graph_;
    ComRef<TestSource> source_;
    ComRef<IBaseFilter> switcher_;
    ComRef<ISwitcherControl> control_;
};

ModuleCopy* SavePrompt::copy_ = nullptr;

TEST_F(SavePrompt, UnchangedTracksLeaveWithoutAQuestion)
{
    ASSERT_NO_FATAL_FAILURE(Build(L"D:\\film.avi", {}));
    // Reading is no change.
    LCID lcid = 0;
    EXPECT_HR(S_OK, control_->GetTrackLCID(0, &lcid));
    EXPECT_FALSE(Leave(IDNO).asked);
}

TEST_F(SavePrompt, QuestionNamesTheFileAndAsksYesOrNo)
{
    ASSERT_NO_FATAL_FAILURE(Build(L"D:\\film.avi", {9, 12}));
    Answered answered = Leave(IDNO);
    ASSERT_TRUE(answered.asked) << "no message box captioned Question";
    EXPECT_EQ(Question("D:\\film.avi"), answered.text);
    EXPECT_TRUE(answered.yesAndNo);
}

TEST_F(SavePrompt, JoiningNeverAsksAndEveryLeavingAsksAgain)
{
    ASSERT_NO_FATAL_FAILURE(Build(L"D:\\film.avi", {9}));
    EXPECT_TRUE(Leave(IDNO).asked);
    EXPECT_TRUE(RejoinWithoutQuestion());
    EXPECT_TRUE(Leave(IDYES).asked) << "the changes are still there after No";
    EXPECT_TRUE(RejoinWithoutQuestion());
    EXPECT_TRUE(Leave(IDNO).asked) << "and after Yes";
}

TEST_F(SavePrompt, NoStartsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Build(L"D:\\film.avi", {9, 12}));
    ASSERT_NO_FATAL_FAILURE(PlaceEditor(ModuleFolder()));
    ASSERT_TRUE(Leave(IDNO).asked);
    // A Yes afterwards starts the editor once: its line is the only one.
    ASSERT_TRUE(RejoinWithoutQuestion());
    ASSERT_TRUE(Leave(IDYES).asked);
    EXPECT_EQ(1u, WaitForRecord(Record(), 1).size());
    Sleep(500);  // room for a line that should not come
    EXPECT_EQ(1u, RecordLines(Record()).size());
}

struct LaunchCase {
    const char* label;
    const wchar_t* path;
    std::vector<LCID> lcids;
    LONG defaultNumber;
    const char* parameters;
};

void PrintTo(const LaunchCase& c, std::ostream* os)
{
    *os << c.label;
}

const LaunchCase kLaunches[] = {
    {"DefaultTrackFirstThenEveryTrack", L"D:\\film.avi", {9, 12}, 2, "\"D:\\film.avi\" 12 9 12"},
    {"LongIdentifiersInFull", L"D:\\film.avi", {1033, 1023}, 1, "\"D:\\film.avi\" 1033 1033 1023"},
    {"SignedDecimal", L"D:\\film.avi", {0xFFFFFFFF, 7}, 1, "\"D:\\film.avi\" -1 -1 7"},
    {"UndeterminedDefault", L"D:\\film.avi", {9, 12}, -1, "\"D:\\film.avi\" 0 9 12"},
    {"NoDefaultTrack", L"D:\\film.avi", {9, 12}, 0, "\"D:\\film.avi\" 0 9 12"},
    {"DefaultBeyondTheTracks", L"D:\\film.avi", {9, 12}, 3, "\"D:\\film.avi\" 0 9 12"},
    {"PathWithBlanks", L"C:\\My Films\\a b.avi", {7}, 1, "\"C:\\My Films\\a b.avi\" 7 7"},
    {"NoSourceFound", L"", {9}, 1, "\"\" 9 9"},
};

class SavePromptYes : public SavePrompt, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(SavePromptYes, YesStartsTheEditorBesideTheModuleWithThePathAndTheLanguages)
{
    const LaunchCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build(c.path, c.lcids));
    ASSERT_HR(S_OK, control_->SetDefaultTrack(c.defaultNumber));
    ASSERT_NO_FATAL_FAILURE(PlaceEditor(ModuleFolder()));
    Answered answered = Leave(IDYES);
    ASSERT_TRUE(answered.asked);
    EXPECT_EQ(Question(Narrow(c.path)), answered.text) << "an empty path leaves only the full stop";

    std::vector<std::string> lines = WaitForRecord(Record(), 1);
    ASSERT_EQ(1u, lines.size()) << "the editor did not start";
    Launch launch = Split(lines[0]);
    EXPECT_EQ(0, _stricmp(Narrow(ModuleFolder() + kEditor).c_str(), launch.program.c_str())) << launch.program;
    EXPECT_EQ(c.parameters, launch.parameters);
}

INSTANTIATE_TEST_SUITE_P(Tracks, SavePromptYes, ::testing::ValuesIn(kLaunches),
                         [](const auto& info) { return std::string(info.param.label); });

// A film in a folder whose name the system code page cannot hold: the
// question names it as it is, and the editor, given the real path, saves.
TEST_F(SavePrompt, FilmInAFolderOutsideTheCodePageIsNamedAndSaved)
{
    ScratchFolder folder(L"\u6620\u753b \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac");
    ASSERT_TRUE(folder.Made());
    const std::wstring film = folder.PathOf(L"film.avi");
    ASSERT_TRUE(WriteFileBytes(film, avi::BuildAvi(TwoLanguageMovie(0.5))));
    ASSERT_NO_FATAL_FAILURE(Build(film, {0x40C, 0x407}));
    ASSERT_HR(S_OK, control_->SetDefaultTrack(2));
    const std::wstring editor = ModuleFolder() + kEditor;
    ASSERT_TRUE(CopyFileW((ProgramFolder() + kEditor).c_str(), editor.c_str(), FALSE));

    Answered answered = Leave(IDYES);
    ASSERT_TRUE(answered.asked);
    EXPECT_EQ(L"At least one Audio Track Name, LCID, or Default Audio Track has been changed in\r\n" + film +
                  L".\r\n\r\nDo you want to save changes ?",
              answered.wideText);

    // The video header takes the default track's language, then each track's.
    const std::vector<uint16_t> saved = {0x407, 0x40C, 0x407};
    std::vector<uint8_t> bytes;
    for (DWORD start = GetTickCount(); GetTickCount() - start < kRecordWaitMs; Sleep(50)) {
        if (ReadFileBytes(film, &bytes) && LanguageWords(bytes) == saved)
            break;
    }
    EXPECT_EQ(saved, LanguageWords(bytes)) << "the editor did not save";
    // The editor ends once it has saved; then it can go.
    for (DWORD start = GetTickCount(); GetTickCount() - start < kRecordWaitMs && !DeleteFileW(editor.c_str());)
        Sleep(50);
}

// A file the editor cannot tag is known by its first bytes, not its name;
// when its settings file cannot be written, a message box says so, nothing
// starts and the film stays as it was.
TEST_F(SavePrompt, ASettingsFileThatCannotBeWrittenIsReported)
{
    ScratchFolder folder(L"qxswitch-settings-save");
    ASSERT_TRUE(folder.Made());
    const std::wstring film = folder.PathOf(L"film.avi");  // a Matroska file under an AVI's name
    const std::vector<uint8_t> matroska = {0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x86, 0x81, 0x01, 0x42, 0xF7, 0x81};
    ASSERT_TRUE(WriteFileBytes(film, matroska));
    // A folder where the settings file would go: no file can be written there.
    const std::wstring settings = folder.PathOf(L"film.qxt");
    ASSERT_TRUE(CreateDirectoryW(settings.c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(Build(film, {0x407, 0x40C}));
    ASSERT_NO_FATAL_FAILURE(PlaceEditor(ModuleFolder()));

    std::wstring failure;
    DialogAnswerer reported(L"Settings File", [&](HWND box) {
        failure = MessageBoxWideText(box);
        ClickButton(box, IDOK);
    });
    Answered answered = Leave(IDYES);
    EXPECT_TRUE(reported.Finish()) << "the failure was not reported";
    ASSERT_TRUE(answered.asked);
    EXPECT_EQ(0u, answered.wideText.find(L"The audio track languages or the default audio track of\r\n" + film))
        << Utf8(answered.wideText);
    EXPECT_EQ(0u, failure.find(L"The settings file\r\n" + settings + L"\r\ncould not be written: ")) << Utf8(failure);
    EXPECT_NE(std::wstring::npos, failure.find(L"The track languages were not kept.")) << Utf8(failure);
    std::vector<uint8_t> after;
    ASSERT_TRUE(ReadFileBytes(film, &after));
    EXPECT_TRUE(after == matroska);
    Sleep(500);  // room for an editor that should not start
    EXPECT_FALSE(FileExists(Record())) << "the editor was started for a file it cannot tag";
}

// The player's current directory, say a downloaded film's folder, for the
// life of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(std::wstring folder) : m_folder(std::move(folder))
    {
        GetCurrentDirectoryW(MAX_PATH, m_previous);
        RemoveFolder(m_folder);
        m_made = CreateDirectoryW(m_folder.c_str(), nullptr) && SetCurrentDirectoryW(m_folder.c_str());
    }
    ~CurrentDirectory()
    {
        SetCurrentDirectoryW(m_previous);
        RemoveFolder(m_folder);
    }
    bool Made() const { return m_made; }
    const std::wstring& Folder() const { return m_folder; }

private:
    std::wstring m_folder;
    wchar_t m_previous[MAX_PATH] = L"";
    bool m_made = false;
};

TEST_F(SavePrompt, EditorIsTakenOnlyFromTheModulesFolderNeverFromTheCurrentDirectory)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    CurrentDirectory film(std::wstring(temp) + L"qxswitch-planted-" + std::to_wstring(GetCurrentProcessId()) + L"\\");
    ASSERT_TRUE(film.Made());
    ASSERT_NO_FATAL_FAILURE(PlaceEditor(film.Folder()));

    ASSERT_NO_FATAL_FAILURE(Build(L"D:\\film.avi", {9, 12}));
    // Without an editor beside the module, Yes starts nothing at all.
    EXPECT_TRUE(Leave(IDYES).asked);
    // With one there, that one starts; its line comes after anything the
    // first Yes might have started.
    ASSERT_NO_FATAL_FAILURE(PlaceEditor(ModuleFolder()));
    EXPECT_TRUE(RejoinWithoutQuestion());
    EXPECT_TRUE(Leave(IDYES).asked);
    EXPECT_EQ(1u, WaitForRecord(Record(), 1).size());
    Sleep(500);  // room for a line that should not come
    EXPECT_EQ(1u, RecordLines(Record()).size());
    EXPECT_FALSE(FileExists(film.Folder() + kRecord)) << "the planted program ran";
}

}  // namespace
}  // namespace qxtest
