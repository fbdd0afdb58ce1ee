// The switcher's accepted path against a direct connection of the same
// source to a null sink, and against the platform's Sample Grabber doing
// the same pass-through. No clock: each graph takes samples as fast as the
// bench pushes them, on the bench's thread, so a round's wall time is the
// CPU time of its samples.
//
// Two kinds of source work: a fresh allocator buffer per sample, as a real
// upstream filter sends (under Wine the allocator's wait and release go
// through the server and dominate), and one buffer delivered again and again,
// which leaves the delivery path alone and shows what the switcher adds: above
// all the copy of each accepted sample into a fresh buffer of the output's
// allocator, whose round trip through the server the direct path does not make.
#include "bench/BenchGraph.h"
#include "bench/BenchKit.h"
#include "tests/kit/ScopedCom.h"

using namespace qxbench;
using qxtest::ComRef;

namespace {

enum class Middle { None, Switcher, SampleGrabber };
enum class SinkKind { Ours, PlatformNullRenderer };

// source -> [middle] -> sink, running without a clock.
struct Chain {
    BenchGraph graph;
    ComRef<qxtest::TestSource> source;
    ComRef<IBaseFilter> middle;
    ComRef<IBaseFilter> sink;
    qxtest::TestSink* nullSink = nullptr;  // when the sink is ours: it counts

    bool Build(Middle kind, SinkKind sinkKind)
    {
        source = MakeFlatOutSource(1);
        if (!graph.Create() || !graph.RemoveClock() || !graph.Add(source.Get(), L"Source"))
            return false;
        if (sinkKind == SinkKind::Ours) {
            ComRef<qxtest::TestSink> ours = MakeNullSink();
            nullSink = ours.Get();
            sink = ComRef<IBaseFilter>::Share(ours.Get());
            if (!graph.Add(sink.Get(), L"Null sink"))
                return false;
        } else {
            sink = graph.AddPlatformFilter(CLSID_NullRenderer, L"Null Renderer");
            if (!sink)
                return false;
        }
        ComRef<IPin> sinkInput = graph.InputOf(sink.Get(), "the sink");
        if (kind == Middle::None) {
            if (!graph.Connect(source->PinRef(0).Get(), sinkInput.Get(), "source to sink"))
                return false;
        } else {
            middle = kind == Middle::Switcher ? graph.AddSwitcher(L"Switcher")
                                              : graph.AddPlatformFilter(CLSID_SampleGrabber, L"Sample Grabber");
            if (!middle)
                return false;
            bool in = kind == Middle::Switcher
                          ? graph.ConnectTracks(source.Get(), middle.Get())
                          : graph.Connect(source->PinRef(0).Get(), graph.InputOf(middle.Get(), "the grabber").Get(),
                                          "source to grabber");
            if (!in || !graph.Connect(graph.OutputOf(middle.Get(), "the middle filter").Get(), sinkInput.Get(),
                                      "middle filter to sink"))
                return false;
        }
        // The first sample after the output connects carries the media type;
        // it goes out on a fresh buffer, so that the held one carries none.
        return graph.Run() && source->PushBuffers(1) && source->HoldBuffers();
    }

    // Every sample pushed must arrive: a chain that drops them would look fast.
    bool Push(long count, bool held)
    {
        source->ResetCounts();
        if (nullSink)
            nullSink->ClearRecords();
        bool pushed = held ? source->PushHeldBuffers(count) : source->PushBuffers(count);
        if (!pushed || source->Accepted() != count)
            return false;
        return !nullSink || nullSink->Received() == count;
    }
};

// Switcher, direct and (when the platform has it) Sample Grabber chains into
// the given sink, one comparison; false when it could not be measured.
bool Compare(SinkKind sinkKind, bool held, const RunSettings& settings, const char* vsDirect, const Aim& directAim,
             const char* vsGrabber, const Aim& grabberAim)
{
    Chain switched, direct, grabbed;
    if (!switched.Build(Middle::Switcher, sinkKind) || !direct.Build(Middle::None, sinkKind)) {
        PrintFigure(FailedFigure(vsDirect, directAim,
                                 !switched.graph.Ok() ? switched.graph.Error() : direct.graph.Error()));
        return false;
    }
    bool haveGrabber = vsGrabber && grabbed.Build(Middle::SampleGrabber, sinkKind);

    Comparison c("samples", "sample");
    int s = c.Add("switcher", [&](long n) { return switched.Push(n, held); });
    int d = c.Add("direct", [&](long n) { return direct.Push(n, held); });
    int g = haveGrabber ? c.Add("Sample Grabber", [&](long n) { return grabbed.Push(n, held); }) : -1;
    std::string why;
    if (!c.Run(settings, &why)) {
        PrintFigure(FailedFigure(vsDirect, directAim, why));
        return false;
    }
    PrintFigure(c.MakeFigure(vsDirect, s, d, directAim));
    if (haveGrabber)
        PrintFigure(c.MakeFigure(vsGrabber, s, g, grabberAim));
    else if (vsGrabber)
        PrintFigure(FailedFigure(vsGrabber, grabberAim, grabbed.graph.Error()));
    return true;
}

}  // namespace

int main()
{
    qxtest::ScopedCom com;
    RunSettings settings = RunSettings::FromEnvironment();
    bool ok = Compare(SinkKind::Ours, false, settings, "throughput: accepted path vs direct", Aim::AtMost(1.03),
                      "throughput: accepted path vs Sample Grabber", Aim::Below(1.00));
    ok = Compare(SinkKind::Ours, true, settings, "delivery only: accepted path vs direct", Aim::AtMost(1.03),
                 "delivery only: accepted path vs Sample Grabber", Aim::Below(1.00)) &&
         ok;
    // The platform's renderer as the sink: its own cost per sample is larger.
    ok = Compare(SinkKind::PlatformNullRenderer, false, settings, "accepted path vs direct, into Wine's Null Renderer",
                 Aim::AtMost(1.03), nullptr, Aim::Report()) &&
         ok;
    return ok ? 0 : 1;
}
