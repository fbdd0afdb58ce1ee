/*
 * Shows the switcher's property pages over a running graph. ShowSwitcherPages finds the filter by
 * its class ID, collects the page IDs, runs the graph and then blocks in the property frame until
 * it is closed. The page array belongs to ShowSwitcherPages once PagesOf has succeeded, and each
 * later way out frees it.
 */
#include "PropertyFrame.h"

#include <olectl.h>
#include <wrl/client.h>

#include <cstdio>

#include "Failure.h"
#include "SwitcherIds.h"

namespace qxplay {

using Microsoft::WRL::ComPtr;

namespace {

// The switcher's page, for a filter that does not name its pages.
const CLSID CLSID_SwitcherPropertyPage = {
    0x4cc5cae9, 0x9e6f, 0x436c, {0x89, 0x48, 0xf2, 0x02, 0xa9, 0x3e, 0x6e, 0xb6}};

HRESULT FindSwitcher(IGraphBuilder* graph, ComPtr<IBaseFilter>& switcher) {
    ComPtr<IEnumFilters> filters;
    HRESULT hr = graph->EnumFilters(&filters);
    if (FAILED(hr)) return Fail("IFilterGraph::EnumFilters", hr);
    ComPtr<IBaseFilter> filter;
    // ReleaseAndGetAddressOf drops the filter of the previous round before Next stores the new
    // one; otherwise each round would leak a reference.
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        CLSID clsid = GUID_NULL;
        if (SUCCEEDED(filter->GetClassID(&clsid)) && clsid == CLSID_NorvaneStreamSwitcher) {
            switcher = filter;
            return S_OK;
        }
    }
    std::fprintf(stderr, "qxplay: the graph has no Norvane Stream Switcher, so there is no page to show\n");
    return VFW_E_NOT_FOUND;
}

// The pages the filter names, or the switcher's own page; pElems is task memory.
HRESULT PagesOf(IBaseFilter* switcher, CAUUID& pages) {
    pages.cElems = 0;
    pages.pElems = nullptr;
    ComPtr<ISpecifyPropertyPages> specify;
    if (SUCCEEDED(switcher->QueryInterface(IID_PPV_ARGS(&specify))) && SUCCEEDED(specify->GetPages(&pages)) &&
        pages.cElems > 0)
        return S_OK;
    // Reached when the filter lacks the interface, GetPages fails or the list is empty.
    // CoTaskMemFree accepts null, so the untouched pointer needs no test.
    CoTaskMemFree(pages.pElems);
    pages.pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages.pElems) return Fail("CoTaskMemAlloc", E_OUTOFMEMORY);
    pages.pElems[0] = CLSID_SwitcherPropertyPage;
    pages.cElems = 1;
    return S_OK;
}

}  // namespace

HRESULT ShowSwitcherPages(IGraphBuilder* graph) {
    if (!graph) return E_POINTER;
    ComPtr<IBaseFilter> switcher;
    HRESULT hr = FindSwitcher(graph, switcher);
    if (FAILED(hr)) return hr;
    CAUUID pages;
    hr = PagesOf(switcher.Get(), pages);
    if (FAILED(hr)) return hr;

    // Switching needs a graph that has streamed.
    ComPtr<IMediaControl> control;
    hr = graph->QueryInterface(IID_PPV_ARGS(&control));
    if (SUCCEEDED(hr)) hr = control->Run();
    // One branch serves a missing IMediaControl and a failed Run, as the pages must be freed in
    // both cases.
    if (FAILED(hr)) {
        CoTaskMemFree(pages.pElems);
        return Fail("IMediaControl::Run", hr);
    }

    std::printf("Playing; the switcher's property page is open. Close it to stop.\n");
    std::fflush(stdout);
    // The frame expects an array of objects; with a count of 1, the address of this variable is
    // that array. The reference stays with switcher.
    IUnknown* object = switcher.Get();
    hr = OleCreatePropertyFrame(nullptr, 40, 40, L"Norvane Stream Switcher", 1, &object, pages.cElems,
                                pages.pElems, GetUserDefaultLCID(), 0, nullptr);
    CoTaskMemFree(pages.pElems);
    control->Stop();
    if (FAILED(hr)) return Fail("OleCreatePropertyFrame", hr);
    return S_OK;
}

}  // namespace qxplay
