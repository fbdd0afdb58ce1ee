// graph-list-race WALK GUARD: twelve Null Renderers in Wine's filter graph;
// the main thread pauses and stops the graph over and over while a second
// thread walks the graph's filter list.
//   WALK   find: FindFilterByName of a name that is not there (the switcher
//                looks for the subtitle filter so);
//          enum: EnumFilters and QueryFilterInfo of each (a source discovery).
//   GUARD  none:   the walks overlap the state changes;
//          locked: walks and state changes take turns under one lock;
//          alone:  no state changes at all, the walks only.
// Prints what it did and exits 0; a run that meets the race ends in Wine's
// unhandled-exception report instead.
#include <windows.h>
#include <dshow.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

const CLSID kNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
const int kFilters = 12;
const int kCycles = 3000;

void WalkOnce(IGraphBuilder* graph, bool byName)
{
    if (byName) {
        IBaseFilter* filter = nullptr;
        if (SUCCEEDED(graph->FindFilterByName(L"DirectVobSub (auto-loading version)", &filter)) && filter)
            filter->Release();
        return;
    }
    IEnumFilters* filters = nullptr;
    if (FAILED(graph->EnumFilters(&filters)))
        return;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        FILTER_INFO info = {};
        if (SUCCEEDED(filter->QueryFilterInfo(&info)) && info.pGraph)
            info.pGraph->Release();
        filter->Release();
    }
    filters->Release();
}

int Usage()
{
    std::fprintf(stderr, "usage: graph-list-race find|enum none|locked|alone\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    const bool byName = std::strcmp(argv[1], "find") == 0;
    if (!byName && std::strcmp(argv[1], "enum") != 0)
        return Usage();
    const bool locked = std::strcmp(argv[2], "locked") == 0;
    const bool alone = std::strcmp(argv[2], "alone") == 0;
    if (!locked && !alone && std::strcmp(argv[2], "none") != 0)
        return Usage();

    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IGraphBuilder* graph = nullptr;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph));
    if (FAILED(hr)) {
        std::fprintf(stderr, "graph-list-race: no filter graph (0x%08lx)\n", static_cast<unsigned long>(hr));
        return 1;
    }
    for (int i = 0; i < kFilters; ++i) {
        IBaseFilter* filter = nullptr;
        hr = CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&filter));
        std::wstring name = L"Null Renderer " + std::to_wstring(i);
        if (SUCCEEDED(hr))
            hr = graph->AddFilter(filter, name.c_str());
        if (filter)
            filter->Release();
        if (FAILED(hr)) {
            std::fprintf(stderr, "graph-list-race: Null Renderer %d not added (0x%08lx)\n", i,
                         static_cast<unsigned long>(hr));
            return 1;
        }
    }
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));

    SRWLOCK lock = SRWLOCK_INIT;
    std::atomic<bool> done{false};
    std::atomic<long> walks{0};
    std::thread walker([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        while (!done.load()) {
            if (locked)
                AcquireSRWLockShared(&lock);
            WalkOnce(graph, byName);
            if (locked)
                ReleaseSRWLockShared(&lock);
            walks++;
        }
        CoUninitialize();
    });
    for (int i = 0; i < kCycles; ++i) {
        if (alone) {
            Sleep(1);  // about as long as a cycle takes
            continue;
        }
        if (locked)
            AcquireSRWLockExclusive(&lock);
        control->Pause();
        control->Stop();
        if (locked)
            ReleaseSRWLockExclusive(&lock);
    }
    done.store(true);
    walker.join();
    std::printf("%s walks, %s: %ld walks beside %d pause/stop cycles, no crash\n", argv[1], argv[2], walks.load(),
                alone ? 0 : kCycles);
    control->Release();
    graph->Release();
    CoUninitialize();
    return 0;
}
