// Graph building with and without the module: RenderFile of a movie with
// three PCM tracks, once with the module registered (the graph builder pulls
// the switcher in by its merit and sends every track into it, with one
// renderer behind) and once without (one renderer per track). Registration
// is switched before each round, outside the time; the prefix's registration
// is left as it was found.
#include "bench/BenchKit.h"
#include "bench/ModuleRegistration.h"
#include "bench/RenderedGraph.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/ToneMovie.h"
#include <algorithm>
#include <dshow.h>

using namespace qxbench;
using qxtest::ComRef;

namespace {

const char* kName = "graph building: RenderFile with vs without the module";
const int kMaxRounds = 21;  // a rendering takes tens of milliseconds

// count renderings of the file, each in a new graph; every one must have
// (or lack) the switcher, as the variant says.
bool Render(const std::wstring& path, long count, bool expectSwitcher, std::string* why)
{
    for (long i = 0; i < count; i++) {
        ComRef<IGraphBuilder> graph;
        ComRef<IBaseFilter> switcher;
        if (!RenderInNewGraph(path, expectSwitcher, &graph, &switcher, why))
            return false;
    }
    return true;
}

}  // namespace

int main()
{
    qxtest::ScopedCom com;
    qxtest::ModuleUnderTest& module = qxtest::ModuleUnderTest::Instance();
    if (!module.Loaded()) {
        std::wstring error = module.LoadError();
        PrintFigure(FailedFigure(kName, Aim::Report(), std::string(error.begin(), error.end())));
        return 1;
    }
    qxtest::ToneMovie movie(qxtest::ThreeDistinctTracks(), 1.0);
    if (!movie.Written()) {
        PrintFigure(FailedFigure(kName, Aim::Report(), "cannot write the movie"));
        return 1;
    }
    RegistrationKeeper keeper;

    RunSettings settings = RunSettings::FromEnvironment();
    settings.rounds = std::min(settings.rounds, kMaxRounds);
    std::string failure;
    Comparison c("renderings", "rendering");
    int with = c.Add(
        "with", [&](long n) { return Render(movie.Path(), n, true, &failure); },
        [&] { return SUCCEEDED(module.RegisterServer()); });
    int without = c.Add(
        "without", [&](long n) { return Render(movie.Path(), n, false, &failure); },
        [&] { return SUCCEEDED(module.UnregisterServer()); });
    std::string why;
    if (!c.Run(settings, &why)) {
        PrintFigure(FailedFigure(kName, Aim::Report(), failure.empty() ? why : why + ": " + failure));
        return 1;
    }
    PrintFigure(c.MakeFigure(kName, with, without, Aim::Report()));
    return 0;
}
