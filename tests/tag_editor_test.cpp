// QXAVILNG.EXE, the tag editor beside the module, run as the save prompt runs
// it: the quoted path, the default track's identifier, one identifier per
// track. It changes exactly the language words, and every refusal leaves the
// file byte for byte as it was.
// Windows, focus and message boxes of one desktop: one such test at a time.
// test-lock: desktop
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/EditorProcess.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/TwoLanguageMovie.h"
#include "tools/avi/AviWriter.h"

namespace {

using namespace qxtest;

// The whole file, or nothing when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, &bytes))
        bytes.clear();
    return bytes;
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK MatchEditorBox(HWND window, LPARAM context)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    if (owner == search->processId && std::wstring(caption) == L"QXAVILNG" && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The editor's message box, once it shows, or null after the time given.
HWND WaitForEditorBox(HANDLE process, DWORD timeoutMs)
{
    WindowSearch search = {GetProcessId(process), nullptr};
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        EnumWindows(MatchEditorBox, reinterpret_cast<LPARAM>(&search));
        if (search.found || WaitForSingleObject(process, 50) == WAIT_OBJECT_0)
            break;
    }
    return search.found;
}

// Started as the save prompt starts it: through the shell, hidden.
HANDLE StartHidden(const std::wstring& editor, const std::wstring& parameters)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = GetDesktopWindow();
    info.lpFile = editor.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    return ShellExecuteExW(&info) ? info.hProcess : nullptr;
}

class TagEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_editor = EditorBesideTest();
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m_editor.c_str())) << "no QXAVILNG.EXE beside the test";
        ASSERT_TRUE(m_folder.Made()) << m_folder.Error();
    }

    void TearDown() override
    {
        // Output files may be held a moment longer by Wine's helpers.
        m_folder.Remove();
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m_folder.Path().c_str())) << "test folder left behind";
    }

    std::wstring PathOf(const std::wstring& name) const { return m_folder.PathOf(name); }

    std::wstring WriteMovie(const std::wstring& name)
    {
        std::wstring path = PathOf(name);
        EXPECT_TRUE(WriteFileBytes(path, avi::BuildAvi(TwoLanguageMovie(0.5))));
        return path;
    }

    // The editor with this parameter string, its output going to a file (so
    // that it prints its message rather than showing it in a box).
    EditorExit Run(const std::wstring& parameters)
    {
        // A file of its own for every run: Wine's helper processes may keep
        // a finished program's standard handles open for a moment.
        EditorExit run =
            RunEditor(parameters, m_folder.Path(), L"editor-output-" + std::to_wstring(++m_runs) + L".txt", 60000);
        EXPECT_TRUE(run.started) << "QXAVILNG.EXE did not start: " << run.Describe();
        if (run.started) {
            EXPECT_TRUE(run.finished) << "QXAVILNG.EXE still ran after 60 s: " << run.Describe();
        }
        return run;
    }

    std::wstring m_editor;
    ScratchFolder m_folder{L"qxavilng"};
    int m_runs = 0;
};

TEST_F(TagEditorTest, SavesIntoPathsWithBlanksAndNonAsciiCharacters)
{
    const wchar_t* names[] = {
        L"Film mit Ümlauten und Leerzeichen.avi",   // what the prompt's ANSI path can carry
        L"映画 — Ελληνικά track.avi",                // and what a wide command line can
    };
    for (const wchar_t* name : names) {
        SCOPED_TRACE(Utf8(name));
        std::wstring path = WriteMovie(name);
        const std::vector<uint8_t> before = ReadBytes(path);
        // Default track 2 in French, tracks German and French.
        EditorExit run = Run(EditorParameters(path, {1036, 1031, 1036}));
        EXPECT_EQ(0u, run.exitCode) << run.output;
        const std::vector<uint8_t> after = ReadBytes(path);
        ASSERT_EQ(before.size(), after.size());
        EXPECT_EQ((std::vector<uint16_t>{0x409, 0x409, 0x407}), LanguageWords(before));
        EXPECT_EQ((std::vector<uint16_t>{0x40C, 0x407, 0x40C}), LanguageWords(after));
        // 0x409 -> 0x40c, 0x409 -> 0x407, 0x407 -> 0x40c: one low byte each.
        EXPECT_EQ(3u, DifferingBytes(before, after));
    }
}

TEST_F(TagEditorTest, RefusalsLeaveTheFileByteForByte)
{
    std::wstring movie = WriteMovie(L"movie.avi");
    std::wstring notAvi = PathOf(L"notes.avi");
    const std::string notes = "Not a movie: a text file that has been given the name of one.";
    ASSERT_TRUE(WriteFileBytes(notAvi, std::vector<uint8_t>(notes.begin(), notes.end())));
    std::wstring folder = PathOf(L"folder.avi");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));

    struct RefusalCase {
        const char* what;
        std::wstring parameters;
        DWORD exitCode;
        const char* says;
    };
    const RefusalCase cases[] = {
        {"no arguments", L"", 1, "file name is missing"},
        {"no default identifier", L"\"" + movie + L"\"", 1, "default language identifier is missing"},
        {"not a number", L"\"" + movie + L"\" 1031 Deutsch 1036", 1, "\"Deutsch\""},
        {"no such file", EditorParameters(PathOf(L"missing.avi"), {1, 2, 3}), 2, "no such file"},
        {"empty path (source never found)", EditorParameters(L"", {0, 9, 12}), 2, "no such file"},
        {"a folder", EditorParameters(folder, {1, 2, 3}), 3, "not a file"},
        {"not an AVI", EditorParameters(notAvi, {1, 2, 3}), 5, "not a valid AVI"},
        {"one identifier too few", EditorParameters(movie, {1, 2}), 6, "2 audio stream(s), but 1"},
        {"one identifier too many", EditorParameters(movie, {1, 2, 3, 4}), 6, "but 3"},
    };
    const std::vector<uint8_t> movieBytes = ReadBytes(movie);
    const std::vector<uint8_t> notAviBytes = ReadBytes(notAvi);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditorExit run = Run(c.parameters);
        EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.says)) << run.output;
        EXPECT_EQ(movieBytes, ReadBytes(movie));
        EXPECT_EQ(notAviBytes, ReadBytes(notAvi));
    }
}

TEST_F(TagEditorTest, ReadOnlyFileIsRefused)
{
    std::wstring movie = WriteMovie(L"read only.avi");
    const std::vector<uint8_t> before = ReadBytes(movie);
    ASSERT_TRUE(SetFileAttributesW(movie.c_str(), FILE_ATTRIBUTE_READONLY));
    EditorExit run = Run(EditorParameters(movie, {1, 2, 3}));
    EXPECT_EQ(3u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("read-only")) << run.output;
    EXPECT_EQ(before, ReadBytes(movie));
}

TEST_F(TagEditorTest, FileInUseIsRefused)
{
    std::wstring movie = WriteMovie(L"in use.avi");
    const std::vector<uint8_t> before = ReadBytes(movie);
    // A player that holds the file open, reading and sharing reads only.
    HANDLE held = CreateFileW(movie.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EditorExit run = Run(EditorParameters(movie, {1, 2, 3}));
    CloseHandle(held);
    EXPECT_EQ(4u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("in use")) << run.output;
    EXPECT_EQ(before, ReadBytes(movie));
}

// What the user saw of a hidden run: the text of the editor's message box,
// if one showed (it is closed), and the exit code.
struct HiddenRun {
    bool started = false;
    bool boxShown = false;
    std::string boxText;
    DWORD exitCode = 0xFFFFFFFF;
};

HiddenRun RunHidden(const std::wstring& editor, const std::wstring& parameters)
{
    HiddenRun run;
    HANDLE process = StartHidden(editor, parameters);
    run.started = process != nullptr;
    if (!process)
        return run;
    HWND box = WaitForEditorBox(process, 20000);
    if (box) {
        run.boxShown = true;
        wchar_t text[1024] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 1024);   // a message box's text control
        run.boxText = Utf8(text);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    if (WaitForSingleObject(process, 20000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &run.exitCode);
    CloseHandle(process);
    return run;
}

TEST_F(TagEditorTest, StartedHiddenItShowsARefusalInAMessageBox)
{
    // Hidden, its console shows nothing: the user learns of a refusal from a box.
    HiddenRun run = RunHidden(m_editor, EditorParameters(PathOf(L"gone.avi"), {9, 9, 12}));
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.boxShown) << "no message box";
    EXPECT_NE(std::string::npos, run.boxText.find("no such file")) << run.boxText;
    EXPECT_EQ(2u, run.exitCode);
}

TEST_F(TagEditorTest, StartedHiddenItSavesWithoutAWord)
{
    std::wstring movie = WriteMovie(L"hidden save.avi");
    HiddenRun run = RunHidden(m_editor, EditorParameters(movie, {12, 9, 12}));
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.boxShown) << run.boxText;
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ((std::vector<uint16_t>{12, 9, 12}), LanguageWords(ReadBytes(movie)));
}

TEST_F(TagEditorTest, StartedHiddenASaveThatStoresLessSaysWhatInAMessageBox)
{
    // Without a video stream there is no header for the default language.
    std::wstring movie = PathOf(L"no video.avi");
    ASSERT_TRUE(WriteFileBytes(movie, avi::BuildAvi(TwoLanguageMovie(0.5, false))));
    HiddenRun run = RunHidden(m_editor, EditorParameters(movie, {1036, 1031, 1036}));
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.boxShown) << "no message box";
    EXPECT_NE(std::string::npos, run.boxText.find("0x0407 0x040c; saved")) << run.boxText;
    EXPECT_NE(std::string::npos,
              run.boxText.find("no video stream, so the default track (language 0x040c) is not stored"))
        << run.boxText;
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ((std::vector<uint16_t>{0x407, 0x40C}), LanguageWords(ReadBytes(movie)));
}

TEST_F(TagEditorTest, FileClosedByThePlayerWhileTheEditorWaitsIsSaved)
{
    // The graph that asked to save may still be closing the file.
    std::wstring movie = WriteMovie(L"closing.avi");
    HANDLE held = CreateFileW(movie.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    std::thread closer([held] {
        Sleep(500);
        CloseHandle(held);
    });
    EditorExit run = Run(EditorParameters(movie, {1031, 1031, 1036}));
    closer.join();
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_EQ((std::vector<uint16_t>{0x407, 0x407, 0x40C}), LanguageWords(ReadBytes(movie)));
}

}  // namespace
