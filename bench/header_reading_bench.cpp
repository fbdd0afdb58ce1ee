// What reading the stream headers by the file's chunks costs a player, on
// files that ffmpeg made (tools/real-muxer-files.sh; tools/bench.sh makes
// them first):
// - RenderFile of the file with a video and three audio streams, whose
//   stream headers ffmpeg puts beyond the first 4096 bytes, with the module
//   as it is (the chunk walk, which also gives the stream names and the INFO
//   tags) against a build of it that only scans the first 4096 bytes, as the
//   module did before;
// - RenderFile of ffmpeg's eight-track audio file with the module registered
//   against without it;
// - RenderFile of ffmpeg's three-track Matroska and MOV files (PCM, names and
//   languages read by the module's readers) with the module against without.
// Registration is switched before each round, outside the time; the
// prefix's registration is left as it was found.
#include "bench/BenchKit.h"
#include "bench/ModuleRegistration.h"
#include "bench/RenderedGraph.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/RealMuxerFiles.h"
#include "tests/kit/ScopedCom.h"
#include <algorithm>
#include <dshow.h>

using namespace qxbench;
using qxtest::ComRef;

namespace {

const char* kWalkName = "RenderFile of ffmpeg's 3-track file: chunk walk vs first-4096-byte scan";
const char* kEightName = "RenderFile of ffmpeg's 8-track file with vs without the module";
const char* kMatroskaName = "RenderFile of ffmpeg's 3-track Matroska file with vs without the module";
const char* kMovName = "RenderFile of ffmpeg's 3-track MOV file with vs without the module";
const int kMaxRounds = 21;  // a rendering takes tens of milliseconds

// The name the first track must have in each variant: the work is what the
// figure assumes only when the module read (or did not read) the names.
enum class Expect { StreamNames, DefaultNames, NoSwitcher };

bool Render(const std::wstring& path, long count, Expect expect, const wchar_t* firstName, std::string* why)
{
    for (long i = 0; i < count; i++) {
        ComRef<IGraphBuilder> graph;
        ComRef<IBaseFilter> switcher;
        if (!RenderInNewGraph(path, expect != Expect::NoSwitcher, &graph, &switcher, why))
            return false;
        if (!switcher)
            continue;
        ComRef<IAMStreamSelect> select = switcher.As<IAMStreamSelect>(IID_IAMStreamSelect);
        WCHAR* name = nullptr;
        if (!select || FAILED(select->Info(0, nullptr, nullptr, nullptr, nullptr, &name, nullptr, nullptr)) ||
            !name) {
            *why = "no first track";
            return false;
        }
        bool named = lstrcmpW(name, firstName) == 0;
        CoTaskMemFree(name);
        if (!named) {
            *why = expect == Expect::StreamNames ? "the first track lacks its stream name"
                                                 : "the reference build read the stream name";
            return false;
        }
    }
    return true;
}

bool Exists(const std::wstring& path)
{
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs the comparison and prints its figure, a over b; false when the work
// did not go as the figure assumes (failure says why, when the work knows).
bool Measure(Comparison& c, const char* name, int a, int b, const Aim& aim, const RunSettings& settings,
             const std::string& failure)
{
    std::string why;
    if (!c.Run(settings, &why)) {
        PrintFigure(FailedFigure(name, aim, failure.empty() ? why : why + ": " + failure));
        return false;
    }
    PrintFigure(c.MakeFigure(name, a, b, aim));
    return true;
}

}  // namespace

int main()
{
    qxtest::ScopedCom com;
    qxtest::ModuleUnderTest& module = qxtest::ModuleUnderTest::Instance();
    ModuleBuild scanOnly(L"QXSwitchHeadScan.ax");
    if (!module.Loaded() || !scanOnly.Loaded()) {
        std::wstring error = module.LoadError();
        std::string why = module.Loaded() ? scanOnly.Error() : std::string(error.begin(), error.end());
        PrintFigure(FailedFigure(kWalkName, Aim::AtMost(1.05), why));
        PrintFigure(FailedFigure(kEightName, Aim::AtMost(1.5), why));
        PrintFigure(FailedFigure(kMatroskaName, Aim::AtMost(1.5), why));
        PrintFigure(FailedFigure(kMovName, Aim::AtMost(1.5), why));
        return 1;
    }
    const std::wstring three = qxtest::RealMuxerFile(L"ffmpeg-video-three.avi");
    const std::wstring eight = qxtest::RealMuxerFile(L"ffmpeg-audio-eight.avi");
    const std::wstring matroska = qxtest::RealMuxerFile(L"ffmpeg-audio-three.mka");
    const std::wstring mov = qxtest::RealMuxerFile(L"ffmpeg-pcm-three.mov");
    if (!Exists(three) || !Exists(eight) || !Exists(matroska) || !Exists(mov)) {
        const char* why = "the files of ffmpeg are missing: tools/real-muxer-files.sh makes them";
        PrintFigure(FailedFigure(kWalkName, Aim::AtMost(1.05), why));
        PrintFigure(FailedFigure(kEightName, Aim::AtMost(1.5), why));
        PrintFigure(FailedFigure(kMatroskaName, Aim::AtMost(1.5), why));
        PrintFigure(FailedFigure(kMovName, Aim::AtMost(1.5), why));
        return 1;
    }
    RegistrationKeeper keeper;
    RunSettings settings = RunSettings::FromEnvironment();
    settings.rounds = std::min(settings.rounds, kMaxRounds);
    int status = 0;

    {
        std::string failure;
        Comparison c("renderings", "rendering");
        int walk = c.Add(
            "walk", [&](long n) { return Render(three, n, Expect::StreamNames, L"English", &failure); },
            [&] { return SUCCEEDED(module.RegisterServer()); });
        int scan = c.Add(
            "scan", [&](long n) { return Render(three, n, Expect::DefaultNames, L"Audio Track 1", &failure); },
            [&] { return scanOnly.Register(); });
        if (!Measure(c, kWalkName, walk, scan, Aim::AtMost(1.05), settings, failure))
            status = 1;
    }
    struct WithWithout {
        const std::wstring& file;
        const wchar_t* firstName;
        const char* name;
    };
    const WithWithout files[] = {
        {eight, L"Track 1 at 300 Hz", kEightName},
        {matroska, L"English", kMatroskaName},
        {mov, L"English", kMovName},
    };
    for (const WithWithout& f : files) {
        std::string failure;
        Comparison c("renderings", "rendering");
        int with = c.Add(
            "with", [&](long n) { return Render(f.file, n, Expect::StreamNames, f.firstName, &failure); },
            [&] { return SUCCEEDED(module.RegisterServer()); });
        int without = c.Add(
            "without", [&](long n) { return Render(f.file, n, Expect::NoSwitcher, nullptr, &failure); },
            [&] { return SUCCEEDED(module.UnregisterServer()); });
        if (!Measure(c, f.name, with, without, Aim::AtMost(1.5), settings, failure))
            status = 1;
    }
    return status;
}
