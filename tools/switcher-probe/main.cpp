// switcher-probe FILE [--hold-until PATH]
//
// Renders FILE with the filter graph manager, as a player does, and prints
//   switcher: <full path of the module the switcher came from>
//   editor: <full path of QXAVILNG.EXE beside it> | editor: missing
// or "switcher: none". With --hold-until it keeps the graph, and with it the
// module, loaded until PATH exists (for at most two minutes), after printing
// "holding". Exit status: 0 with a switcher in the graph, 1 without, 2 when
// the file could not be rendered.
#include "SwitcherModule.h"
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/ScratchFolder.h"

#include <cstdio>
#include <string>

namespace {

const DWORD kRenderTimeoutMs = 60000;
const DWORD kHoldLimitMs = 120000;

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Report(IGraphBuilder* graph)
{
    IBaseFilter* switcher = FindSwitcher(graph);
    if (!switcher) {
        std::printf("switcher: none\n");
        return 1;
    }
    std::wstring module = ModuleOfObject(switcher);
    switcher->Release();
    std::printf("switcher: %s\n", qxtest::Utf8(module).c_str());
    std::wstring folder = module.substr(0, module.find_last_of(L'\\') + 1);
    std::wstring editor = folder + L"QXAVILNG.EXE";
    if (FileExists(editor))
        std::printf("editor: %s\n", qxtest::Utf8(editor).c_str());
    else
        std::printf("editor: missing\n");
    return 0;
}

void HoldUntil(const std::wstring& path)
{
    std::printf("holding\n");
    std::fflush(stdout);
    for (DWORD waited = 0; waited < kHoldLimitMs && !FileExists(path); waited += 100)
        Sleep(100);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2 && !(argc == 4 && std::wstring(argv[2]) == L"--hold-until")) {
        std::fprintf(stderr, "usage: switcher_probe FILE [--hold-until PATH]\n");
        return 2;
    }
    if (FAILED(CoInitialize(nullptr)))
        return 2;
    int status = 2;
    {
        const bool hold = argc == 4;
        qxtest::CaseWatchdog watchdog("switcher_probe " + qxtest::Utf8(argv[1]),
                                      kRenderTimeoutMs + (hold ? kHoldLimitMs : 0));
        IGraphBuilder* graph = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&graph));
        if (SUCCEEDED(hr)) {
            watchdog.Step("RenderFile");
            hr = graph->RenderFile(argv[1], nullptr);
            if (SUCCEEDED(hr)) {
                status = Report(graph);
            } else {
                std::printf("RenderFile failed: 0x%08lX\n", static_cast<unsigned long>(hr));
            }
            std::fflush(stdout);
            if (hold) {
                watchdog.Step("holding the graph");
                HoldUntil(argv[3]);
            }
            watchdog.Step("releasing the graph");
            graph->Release();
        } else {
            std::printf("no filter graph: 0x%08lX\n", static_cast<unsigned long>(hr));
        }
    }
    CoUninitialize();
    return status;
}
