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

#include "tools/avi/AviWriter.h"

namespace {

std::wstring FolderOfThisProgram()
{
    wchar_t path[MAX_PATH * 2] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring full(path, length);
    size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
}

std::string Utf8(const std::wstring& text)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    return out;
}

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

std::vector<uint8_t> ReadBytes(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() && (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                           got != bytes.size()))
        bytes.clear();
    CloseHandle(file);
    return bytes;
}

// A movie with an English video stream and two audio tracks, English and German.
std::vector<uint8_t> TwoTrackMovie()
{
    avi::Movie movie;
    movie.seconds = 0.5;
    movie.hasVideo = true;
    movie.video.language = 0x409;
    movie.audio.resize(2);
    movie.audio[0].language = 0x409;
    movie.audio[1].language = 0x407;
    return avi::BuildAvi(movie);
}

// The language words in file order (the test's own search for "strh").
std::vector<uint16_t> LanguageWords(const std::vector<uint8_t>& bytes)
{
    std::vector<uint16_t> words;
    for (size_t k = 0; k + 24 <= bytes.size() && k < 4096; ++k)
        if (std::equal(bytes.begin() + k, bytes.begin() + k + 4, "strh"))
            words.push_back(static_cast<uint16_t>(bytes[k + 22] | bytes[k + 23] << 8));
    return words;
}

size_t DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

struct EditorRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;
};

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
        m_editor = FolderOfThisProgram() + L"QXAVILNG.EXE";
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m_editor.c_str())) << "no QXAVILNG.EXE beside the test";
        wchar_t temp[MAX_PATH] = {};
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
        static int counter = 0;
        m_dir = std::wstring(temp) + L"qxavilng-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        ASSERT_TRUE(CreateDirectoryW(m_dir.c_str(), nullptr));
    }

    void TearDown() override
    {
        // Output files may be held a moment longer by Wine's helpers.
        for (int attempt = 0; attempt < 50 && !RemoveFolder(); ++attempt)
            Sleep(100);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m_dir.c_str())) << "test folder left behind";
    }

    bool RemoveFolder()
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((m_dir + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                std::wstring path = m_dir + L"\\" + name;
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryW(path.c_str());
                else
                    DeleteFileW(path.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        return RemoveDirectoryW(m_dir.c_str()) != FALSE;
    }

    std::wstring PathOf(const std::wstring& name) const { return m_dir + L"\\" + name; }

    std::wstring WriteMovie(const std::wstring& name)
    {
        std::wstring path = PathOf(name);
        EXPECT_TRUE(WriteBytes(path, TwoTrackMovie()));
        return path;
    }

    // The editor with this parameter string, its output going to a file (so
    // that it prints its message rather than showing it in a box).
    EditorRun Run(const std::wstring& parameters)
    {
        EditorRun run;
        // A file of its own for every run: Wine's helper processes may keep
        // a finished program's standard handles open for a moment.
        std::wstring outPath = PathOf(L"editor-output-" + std::to_wstring(++m_runs) + L".txt");
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 &inherit, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, out) << "error " << GetLastError();
        if (out == INVALID_HANDLE_VALUE)
            return run;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = out;
        startup.hStdError = out;
        PROCESS_INFORMATION process = {};
        std::wstring command = L"\"" + m_editor + L"\" " + parameters;
        BOOL started = CreateProcessW(m_editor.c_str(), &command[0], nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                      nullptr, m_dir.c_str(), &startup, &process);
        CloseHandle(out);
        EXPECT_TRUE(started) << "error " << GetLastError();
        if (!started)
            return run;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 60000));
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        std::vector<uint8_t> text = ReadBytes(outPath);
        run.output.assign(text.begin(), text.end());
        return run;
    }

    // The save prompt's parameter string: "path" default track...
    static std::wstring Parameters(const std::wstring& path, const std::vector<int>& numbers)
    {
        std::wstring s = L"\"" + path + L"\"";
        for (int n : numbers)
            s += L" " + std::to_wstring(n);
        return s;
    }

    std::wstring m_editor;
    std::wstring m_dir;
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
        EditorRun run = Run(Parameters(path, {1036, 1031, 1036}));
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
    ASSERT_TRUE(WriteBytes(notAvi, std::vector<uint8_t>(notes.begin(), notes.end())));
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
        {"no such file", Parameters(PathOf(L"missing.avi"), {1, 2, 3}), 2, "no such file"},
        {"empty path (source never found)", Parameters(L"", {0, 9, 12}), 2, "no such file"},
        {"a folder", Parameters(folder, {1, 2, 3}), 3, "not a file"},
        {"not an AVI", Parameters(notAvi, {1, 2, 3}), 5, "not a valid AVI"},
        {"one identifier too few", Parameters(movie, {1, 2}), 6, "2 audio stream(s), but 1"},
        {"one identifier too many", Parameters(movie, {1, 2, 3, 4}), 6, "but 3"},
    };
    const std::vector<uint8_t> movieBytes = ReadBytes(movie);
    const std::vector<uint8_t> notAviBytes = ReadBytes(notAvi);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditorRun run = Run(c.parameters);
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
    EditorRun run = Run(Parameters(movie, {1, 2, 3}));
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
    EditorRun run = Run(Parameters(movie, {1, 2, 3}));
    CloseHandle(held);
    EXPECT_EQ(4u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("in use")) << run.output;
    EXPECT_EQ(before, ReadBytes(movie));
}

TEST_F(TagEditorTest, StartedHiddenItShowsARefusalInAMessageBox)
{
    // Hidden, its console shows nothing: the user learns of a refusal from a box.
    std::wstring missing = PathOf(L"gone.avi");
    HANDLE process = StartHidden(m_editor, Parameters(missing, {9, 9, 12}));
    ASSERT_NE(nullptr, process);
    HWND box = WaitForEditorBox(process, 20000);
    EXPECT_NE(nullptr, box) << "no message box";
    if (box) {
        wchar_t text[512] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 512);   // a message box's text control
        EXPECT_NE(std::string::npos, Utf8(text).find("no such file")) << Utf8(text);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 20000));
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    EXPECT_EQ(2u, code);
}

TEST_F(TagEditorTest, StartedHiddenItSavesWithoutAWord)
{
    std::wstring movie = WriteMovie(L"hidden save.avi");
    HANDLE process = StartHidden(m_editor, Parameters(movie, {12, 9, 12}));
    ASSERT_NE(nullptr, process);
    EXPECT_EQ(nullptr, WaitForEditorBox(process, 20000));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 20000));
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    EXPECT_EQ(0u, code);
    EXPECT_EQ((std::vector<uint16_t>{12, 9, 12}), LanguageWords(ReadBytes(movie)));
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
    EditorRun run = Run(Parameters(movie, {1031, 1031, 1036}));
    closer.join();
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_EQ((std::vector<uint16_t>{0x407, 0x407, 0x40C}), LanguageWords(ReadBytes(movie)));
}

}  // namespace
