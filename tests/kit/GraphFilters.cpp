#include "tests/kit/GraphFilters.h"

namespace qxtest {

std::vector<ComRef<IBaseFilter>> GraphFilters(IFilterGraph* graph)
{
    std::vector<ComRef<IBaseFilter>> filters;
    ComRef<IEnumFilters> walk;
    if (!graph || FAILED(graph->EnumFilters(walk.Put())) || !walk)
        return filters;
    ComRef<IBaseFilter> filter;
    while (walk->Next(1, filter.Put(), nullptr) == S_OK)
        filters.push_back(filter);
    return filters;
}

CLSID ClassOf(IBaseFilter* filter)
{
    CLSID clsid = GUID_NULL;
    if (!filter || FAILED(filter->GetClassID(&clsid)))
        return GUID_NULL;
    return clsid;
}

std::vector<ComRef<IBaseFilter>> FiltersOfClass(IFilterGraph* graph, REFCLSID clsid)
{
    std::vector<ComRef<IBaseFilter>> found;
    for (const ComRef<IBaseFilter>& filter : GraphFilters(graph))
        if (IsEqualCLSID(ClassOf(filter.Get()), clsid))
            found.push_back(filter);
    return found;
}

ComRef<IBaseFilter> OwnerOf(IPin* pin)
{
    PIN_INFO info = {};
    if (!pin || FAILED(pin->QueryPinInfo(&info)))
        return {};
    return ComRef<IBaseFilter>::Adopt(info.pFilter);
}

HRESULT ReplaceDownstream(IGraphBuilder* graph, IPin* output, IBaseFilter* replacement, IPin* replacementInput,
                          const wchar_t* name)
{
    if (!graph || !output || !replacement || !replacementInput)
        return E_POINTER;
    ComRef<IPin> oldInput;
    HRESULT hr = output->ConnectedTo(oldInput.Put());
    if (FAILED(hr))
        return hr;
    ComRef<IBaseFilter> oldFilter = OwnerOf(oldInput.Get());
    if (!oldFilter)
        return E_UNEXPECTED;
    hr = graph->Disconnect(output);
    if (SUCCEEDED(hr))
        hr = graph->Disconnect(oldInput.Get());
    if (SUCCEEDED(hr))
        hr = graph->RemoveFilter(oldFilter.Get());
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(replacement, name);
    if (SUCCEEDED(hr))
        hr = graph->ConnectDirect(output, replacementInput, nullptr);
    return hr;
}

}  // namespace qxtest
