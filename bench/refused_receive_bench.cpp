// What the switcher's refusal costs the upstream thread: Receive on an
// inactive input, called in a tight loop, against an empty COM method called
// the same way. Also, for the record, the accepted Receive (switcher plus the
// null sink behind it) against the null sink's Receive alone.
#include "bench/BenchGraph.h"
#include "bench/BenchKit.h"
#include "bench/NopObject.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/ScopedCom.h"

using namespace qxbench;
using qxtest::ComRef;

namespace {

// Calls go through these, read again on every call: the compiler sees neither
// the object behind them nor that they stay the same.
IMemInputPin* volatile g_inactiveInput = nullptr;
IMemInputPin* volatile g_activeInput = nullptr;
IMemInputPin* volatile g_sinkInput = nullptr;
INopReceiver* volatile g_nop = nullptr;

bool CallEach(IMemInputPin* volatile& target, IMediaSample* sample, long count, HRESULT expected)
{
    HRESULT seen = expected;
    for (long i = 0; i < count; i++) {
        HRESULT hr = target->Receive(sample);
        if (hr != expected)
            seen = hr;
    }
    return seen == expected;
}

bool CallNop(IMediaSample* sample, long count)
{
    HRESULT seen = S_OK;
    for (long i = 0; i < count; i++) {
        HRESULT hr = g_nop->Receive(sample);
        if (hr != S_OK)
            seen = hr;
    }
    return seen == S_OK;
}

}  // namespace

int main()
{
    qxtest::ScopedCom com;
    RunSettings settings = RunSettings::FromEnvironment();
    const char* kRefused = "refused Receive vs empty COM call";
    const char* kAccepted = "accepted Receive vs null sink Receive";

    // Two tracks, the first active: the second input is the inactive one.
    BenchGraph graph;
    ComRef<qxtest::TestSource> source = MakeFlatOutSource(2);
    ComRef<qxtest::TestSink> sink = MakeNullSink();
    ComRef<IBaseFilter> switcher;
    bool built = graph.Create() && graph.RemoveClock() && graph.Add(source.Get(), L"Source") &&
                 graph.Add(sink.Get(), L"Null sink");
    if (built) {
        switcher = graph.AddSwitcher(L"Switcher");
        built = switcher && graph.ConnectTracks(source.Get(), switcher.Get()) &&
                graph.Connect(graph.OutputOf(switcher.Get(), "the switcher").Get(), sink->InputRef().Get(),
                              "switcher to sink") &&
                graph.Run();
    }
    if (!built) {
        PrintFigure(FailedFigure(kRefused, Aim::AtMost(3.0), graph.Error()));
        return 1;
    }

    ComRef<IMemInputPin> inactive = qxtest::PinAt(switcher.Get(), 2).As<IMemInputPin>(IID_IMemInputPin);
    ComRef<IMemInputPin> active = qxtest::PinAt(switcher.Get(), 0).As<IMemInputPin>(IID_IMemInputPin);
    ComRef<IMemInputPin> sinkInput = sink->InputRef().As<IMemInputPin>(IID_IMemInputPin);
    ComRef<IUnknown> nopObject;
    ComRef<INopReceiver> nop;
    if (SUCCEEDED(CreateNopReceiver(nopObject.Put())))
        nop = nopObject.As<INopReceiver>(IID_INopReceiver);
    // A sample of the source's allocator, as a real upstream would send; it
    // is held for the whole run, which the allocator's four buffers allow.
    // The media type that the first delivered sample carries goes out on
    // another one first: a type on the held sample would be copied and
    // checked on every call.
    IMediaSample* sample = nullptr;
    HRESULT hr = source->Pin(0)->PushBuffer();
    if (hr == S_OK)
        hr = source->Pin(0)->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (!inactive || !active || !sinkInput || !nop || FAILED(hr) || !sample) {
        PrintFigure(FailedFigure(kRefused, Aim::AtMost(3.0), "pins, the empty object or a sample missing"));
        if (sample)
            sample->Release();
        return 1;
    }
    sample->SetActualDataLength(kBenchSampleBytes);
    g_inactiveInput = inactive.Get();
    g_activeInput = active.Get();
    g_sinkInput = sinkInput.Get();
    g_nop = nop.Get();

    int status = 0;
    Comparison refused("calls", "call");
    int r = refused.Add("refused Receive", [&](long n) { return CallEach(g_inactiveInput, sample, n, E_NOINTERFACE); });
    int e = refused.Add("empty call", [&](long n) { return CallNop(sample, n); });
    std::string why;
    if (refused.Run(settings, &why)) {
        PrintFigure(refused.MakeFigure(kRefused, r, e, Aim::AtMost(3.0)));
    } else {
        PrintFigure(FailedFigure(kRefused, Aim::AtMost(3.0), why));
        status = 1;
    }

    Comparison accepted("calls", "call");
    int a = accepted.Add("accepted Receive", [&](long n) { return CallEach(g_activeInput, sample, n, S_OK); });
    int s = accepted.Add("null sink Receive", [&](long n) { return CallEach(g_sinkInput, sample, n, S_OK); });
    if (accepted.Run(settings, &why)) {
        PrintFigure(accepted.MakeFigure(kAccepted, a, s, Aim::Report()));
    } else {
        PrintFigure(FailedFigure(kAccepted, Aim::Report(), why));
        status = 1;
    }

    g_inactiveInput = g_activeInput = g_sinkInput = nullptr;
    g_nop = nullptr;
    sample->Release();
    return status;
}
