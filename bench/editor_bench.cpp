// The tag editor's cost does not grow with the file: it walks the RIFF chunks
// to the stream headers and skips the movie data by its size. Patching a
// 1 GiB AVI (sparse: only its headers are written) against patching a real
// 1 MiB one, through the editor's own file code; and, for the record, the
// whole QXAVILNG.EXE run on each, process start included.
#include "bench/BenchKit.h"
#include "tests/kit/EditorProcess.h"
#include "tests/kit/ProcessStart.h"
#include "tools/avi/AviWriter.h"
#include "tools/qxavilng/win32/Win32FileOpener.h"
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace qxbench;

namespace {

const uint64_t kSmallBytes = 1u << 20;
const uint64_t kLargeBytes = 1u << 30;

// A four-track movie with video, cut or stretched to 'size' bytes: a real one
// for the small file; for the large one its headers, then a movie list that
// claims the rest of the file, which the file system leaves unwritten.
avi::Movie BenchMovie(double seconds)
{
    avi::Movie movie;
    movie.seconds = seconds;
    movie.hasVideo = true;
    movie.video.language = 0x409;
    movie.audio.resize(4);
    for (avi::AudioTrack& track : movie.audio) {
        track.sampleRate = 22050;
        track.channels = 1;
        track.language = 0x409;
    }
    return movie;
}

size_t MovieListOffset(const std::vector<uint8_t>& bytes)
{
    for (size_t k = 0; k + 12 <= bytes.size(); ++k)
        if (std::memcmp(&bytes[k], "LIST", 4) == 0 && std::memcmp(&bytes[k + 8], "movi", 4) == 0)
            return k;
    return 0;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint64_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool WriteFileOfSize(const std::wstring& path, const std::vector<uint8_t>& bytes, uint64_t size, std::string* why)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *why = Format("cannot create a bench file (error %lu)", GetLastError());
        return false;
    }
    DWORD ignored = 0;
    // Sparse where the file system allows it; where not, the bytes are zeros.
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    ok = ok && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    if (!ok)
        *why = Format("cannot write a bench file (error %lu)", GetLastError());
    return ok;
}

bool MakeSmallFile(const std::wstring& path, std::string* why)
{
    // A real movie of about 1 MiB, filled up to exactly 1 MiB with a JUNK chunk.
    std::vector<uint8_t> bytes = avi::BuildAvi(BenchMovie(4.5));
    if (bytes.empty() || bytes.size() + 8 > kSmallBytes) {
        *why = "the small movie cannot be built";
        return false;
    }
    size_t junk = static_cast<size_t>(kSmallBytes - bytes.size() - 8);
    size_t at = bytes.size();
    bytes.resize(static_cast<size_t>(kSmallBytes), 0);
    std::memcpy(&bytes[at], "JUNK", 4);
    PutU32(bytes, at + 4, junk);
    PutU32(bytes, 4, kSmallBytes - 8);
    return WriteFileOfSize(path, bytes, kSmallBytes, why);
}

bool MakeLargeFile(const std::wstring& path, std::string* why)
{
    std::vector<uint8_t> bytes = avi::BuildAvi(BenchMovie(0.1));
    size_t movi = MovieListOffset(bytes);
    if (movi == 0) {
        *why = "the large movie's headers cannot be built";
        return false;
    }
    bytes.resize(movi + 12);
    PutU32(bytes, 4, kLargeBytes - 8);
    PutU32(bytes, movi + 4, kLargeBytes - movi - 8);
    return WriteFileOfSize(path, bytes, kLargeBytes, why);
}

// One patch as the editor makes it: open shared with nobody, walk, write, close.
// Every other patch writes other languages, so that every patch writes.
bool PatchOnce(const std::wstring& path, bool flip)
{
    avilng::Win32FileOpener opener(path);
    std::unique_ptr<avilng::ByteFile> file;
    std::string detail;
    if (opener.Open(&file, &detail) != avilng::OpenFailure::None)
        return false;
    std::vector<uint32_t> tracks = flip ? std::vector<uint32_t>{1031, 1036, 1040, 1033}
                                        : std::vector<uint32_t>{1033, 1040, 1036, 1031};
    return avilng::PatchAviLanguages(*file, flip ? 1031 : 1033, tracks).status == avilng::PatchStatus::Patched;
}

Comparison::Work Patching(const std::wstring& path)
{
    auto flip = std::make_shared<bool>(false);
    return [path, flip](long iterations) {
        for (long i = 0; i < iterations; ++i) {
            *flip = !*flip;
            if (!PatchOnce(path, *flip))
                return false;
        }
        return true;
    };
}

// QXAVILNG.EXE itself, with its output to nowhere.
Comparison::Work RunningTheEditor(const std::wstring& path)
{
    auto flip = std::make_shared<bool>(false);
    return [path, flip](long iterations) {
        std::wstring editor = qxtest::EditorBesideTest();
        for (long i = 0; i < iterations; ++i) {
            *flip = !*flip;
            std::wstring command = L"\"" + editor + L"\" \"" + path + L"\" " +
                                   (*flip ? L"1031 1031 1036 1040 1033" : L"1033 1033 1040 1036 1031");
            SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
            HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     OPEN_EXISTING, 0, nullptr);
            STARTUPINFOW startup = {};
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdOutput = nul;
            startup.hStdError = nul;
            qxtest::ProcessStart start =
                qxtest::StartProcess(editor.c_str(), command, TRUE, DETACHED_PROCESS, nullptr, &startup, command);
            if (nul != INVALID_HANDLE_VALUE)
                CloseHandle(nul);
            if (!start.started)
                return false;
            const PROCESS_INFORMATION& process = start.process;
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 1;
            GetExitCodeProcess(process.hProcess, &code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            if (code != 0)
                return false;
        }
        return true;
    };
}

}  // namespace

int main()
{
    RunSettings settings = RunSettings::FromEnvironment();
    const char* kPatch = "editor: patch 1 GiB AVI vs 1 MiB AVI";
    const char* kProgram = "editor: QXAVILNG.EXE on 1 GiB vs 1 MiB";
    const Aim aim = Aim::AtMost(1.25);

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"qxavilng-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring small = folder + L"\\one MiB.avi";
    std::wstring large = folder + L"\\one GiB.avi";

    std::string why;
    if (!MakeSmallFile(small, &why) || !MakeLargeFile(large, &why)) {
        PrintFigure(FailedFigure(kPatch, aim, why));
    } else {
        Comparison patch("patches", "patch");
        int small1 = patch.Add("1 MiB", Patching(small));
        int large1 = patch.Add("1 GiB", Patching(large));
        if (patch.Run(settings, &why))
            PrintFigure(patch.MakeFigure(kPatch, large1, small1, aim));
        else
            PrintFigure(FailedFigure(kPatch, aim, why));

        // Process starts dominate here, and take long under Wine: fewer rounds.
        RunSettings few = settings;
        few.rounds = settings.rounds < 9 ? settings.rounds : 9;
        Comparison program("runs", "run");
        int small2 = program.Add("1 MiB", RunningTheEditor(small));
        int large2 = program.Add("1 GiB", RunningTheEditor(large));
        if (program.Run(few, &why))
            PrintFigure(program.MakeFigure(kProgram, large2, small2, aim));
        else
            PrintFigure(FailedFigure(kProgram, aim, why));
    }
    DeleteFileW(small.c_str());
    DeleteFileW(large.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
