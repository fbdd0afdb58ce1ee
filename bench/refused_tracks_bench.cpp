// Several tracks into the switcher, one passing and the others refused,
// against the same tracks each into a null sink of its own. Refusing a
// sample must cost less than rendering it, so the switcher's graph may not
// be the slower one. As in the accepted-path bench, once with a fresh
// allocator buffer per sample (a real upstream's work, which under Wine
// dwarfs both) and once with one buffer per track sent again and again.
#include "bench/BenchGraph.h"
#include "bench/BenchKit.h"
#include "tests/kit/ScopedCom.h"
#include <vector>

using namespace qxbench;
using qxtest::ComRef;

namespace {

struct SwitchedTracks {
    BenchGraph graph;
    ComRef<qxtest::TestSource> source;
    ComRef<IBaseFilter> switcher;
    ComRef<qxtest::TestSink> sink;
    int tracks = 0;

    bool Build(int trackCount)
    {
        tracks = trackCount;
        source = MakeFlatOutSource(tracks);
        sink = MakeNullSink();
        if (!graph.Create() || !graph.RemoveClock() || !graph.Add(source.Get(), L"Source") ||
            !graph.Add(sink.Get(), L"Null sink"))
            return false;
        switcher = graph.AddSwitcher(L"Switcher");
        if (!switcher || !graph.ConnectTracks(source.Get(), switcher.Get()))
            return false;
        if (!graph.Connect(graph.OutputOf(switcher.Get(), "the switcher").Get(), sink->InputRef().Get(),
                           "switcher to sink"))
            return false;
        // The first delivered sample carries the media type: a fresh one.
        return graph.Run() && source->PushBuffers(1) && source->HoldBuffers();
    }

    // Track 1 passes, every other one is refused, each sample exactly once.
    bool Push(long count, bool held)
    {
        source->ResetCounts();
        sink->ClearRecords();
        if (!(held ? source->PushHeldBuffers(count) : source->PushBuffers(count)))
            return false;
        return source->Accepted() == count && source->Refused() == count * (tracks - 1) &&
               sink->Received() == count;
    }
};

struct RenderedTracks {
    BenchGraph graph;
    ComRef<qxtest::TestSource> source;
    std::vector<ComRef<qxtest::TestSink>> sinks;
    int tracks = 0;

    bool Build(int trackCount)
    {
        tracks = trackCount;
        source = MakeFlatOutSource(tracks);
        if (!graph.Create() || !graph.RemoveClock() || !graph.Add(source.Get(), L"Source"))
            return false;
        for (int i = 0; i < tracks; i++) {
            sinks.push_back(MakeNullSink());
            std::wstring name = L"Null sink " + std::to_wstring(i + 1);
            if (!graph.Add(sinks.back().Get(), name.c_str()) ||
                !graph.Connect(source->PinRef(i).Get(), sinks.back()->InputRef().Get(), "track to its sink"))
                return false;
        }
        return graph.Run() && source->HoldBuffers();
    }

    bool Push(long count, bool held)
    {
        source->ResetCounts();
        if (!(held ? source->PushHeldBuffers(count) : source->PushBuffers(count)))
            return false;
        return source->Accepted() == count * tracks;
    }
};

// false when the graphs could not be built or run: the figure line says why.
bool Measure(int tracks, bool held, const Aim& aim, const RunSettings& settings)
{
    std::string name = Format("%s%d tracks: switcher (1 passes) vs %d null sinks", held ? "delivery only: " : "",
                              tracks, tracks);
    SwitchedTracks switched;
    RenderedTracks rendered;
    if (!switched.Build(tracks) || !rendered.Build(tracks)) {
        PrintFigure(FailedFigure(name, aim, !switched.graph.Ok() ? switched.graph.Error() : rendered.graph.Error()));
        return false;
    }
    Comparison c("sets (a sample on every track)", "set");
    int s = c.Add("switcher", [&](long n) { return switched.Push(n, held); });
    int r = c.Add("null sinks", [&](long n) { return rendered.Push(n, held); });
    std::string why;
    if (!c.Run(settings, &why)) {
        PrintFigure(FailedFigure(name, aim, why));
        return false;
    }
    PrintFigure(c.MakeFigure(name, s, r, aim));
    return true;
}

}  // namespace

// Two identical graphs of null sinks against each other: how far from 1.00
// a figure with fresh buffers strays when nothing differs.
bool MeasureNoiseFloor(int tracks, const RunSettings& settings)
{
    std::string name = Format("noise floor: %d null sinks vs the same graph again", tracks);
    RenderedTracks first, second;
    if (!first.Build(tracks) || !second.Build(tracks)) {
        PrintFigure(FailedFigure(name, Aim::Report(), !first.graph.Ok() ? first.graph.Error() : second.graph.Error()));
        return false;
    }
    Comparison c("sets (a sample on every track)", "set");
    int a = c.Add("one graph", [&](long n) { return first.Push(n, false); });
    int b = c.Add("its twin", [&](long n) { return second.Push(n, false); });
    std::string why;
    if (!c.Run(settings, &why)) {
        PrintFigure(FailedFigure(name, Aim::Report(), why));
        return false;
    }
    PrintFigure(c.MakeFigure(name, a, b, Aim::Report()));
    return true;
}

int main()
{
    qxtest::ScopedCom com;
    RunSettings settings = RunSettings::FromEnvironment();
    bool ok = true;
    // Four tracks, a typical film's languages, and eight.
    for (int tracks : {4, 8}) {
        for (bool held : {false, true})
            ok = Measure(tracks, held, Aim::AtMost(1.00), settings) && ok;
    }
    ok = MeasureNoiseFloor(4, settings) && ok;
    return ok ? 0 : 1;
}
