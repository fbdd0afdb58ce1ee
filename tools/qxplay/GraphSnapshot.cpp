/*
 * Copies the state of a filter graph into plain records that can be searched and printed later.
 * TakeSnapshot works in two passes: it first describes each filter with its pins, then turns the
 * peer pins into indexes into the filter list. The records hold COM references, so the filters and
 * pins stay alive as long as the snapshot does. The peer indexes hold only while the filter list
 * keeps its order.
 */
#include "GraphSnapshot.h"

#include "Failure.h"
#include "Text.h"

namespace qxplay {

// The search starts behind after: -1 starts at index 0, and passing the last result back in finds
// the next filter of the same class.
int GraphSnapshot::FindFilter(const CLSID& clsid, int after) const {
    for (size_t i = static_cast<size_t>(after + 1); i < filters.size(); ++i)
        if (filters[i].clsid == clsid) return static_cast<int>(i);
    return -1;
}

// Compares interface pointers, without querying for IUnknown.
int GraphSnapshot::FindFilter(IBaseFilter* filter) const {
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i].filter.Get() == filter) return static_cast<int>(i);
    return -1;
}

std::string GraphSnapshot::PeerText(const PinRecord& pin) const {
    if (!pin.IsConnected()) return "-";
    std::string owner = pin.peerFilter >= 0 ? Utf8(filters[static_cast<size_t>(pin.peerFilter)].name)
                                            : std::string("(outside the graph)");
    return owner + "." + Utf8(pin.peerPinName);
}

namespace {

HRESULT DescribeFilter(IBaseFilter* filter, FilterRecord& record) {
    record.filter = filter;

    FILTER_INFO info = {};
    HRESULT hr = filter->QueryFilterInfo(&info);
    if (FAILED(hr)) return Fail("IBaseFilter::QueryFilterInfo", hr);
    // QueryFilterInfo hands out a counted reference to the graph, which is not needed here and
    // would keep the graph alive.
    if (info.pGraph) info.pGraph->Release();
    record.name = info.achName;

    // A filter without IPersist is legal; its class then stays GUID_NULL.
    filter->GetClassID(&record.clsid);

    ComPtr<IEnumPins> pins;
    hr = filter->EnumPins(&pins);
    if (FAILED(hr)) return Fail("IBaseFilter::EnumPins", hr);
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PinRecord pr;
        pr.pin = pin;
        PIN_INFO pinInfo = {};
        hr = pin->QueryPinInfo(&pinInfo);
        if (FAILED(hr)) return Fail("IPin::QueryPinInfo", hr);
        // QueryPinInfo likewise adds a reference to the owning filter.
        if (pinInfo.pFilter) pinInfo.pFilter->Release();
        pr.direction = pinInfo.dir;
        pr.name = pinInfo.achName;

        if (SUCCEEDED(pin->ConnectedTo(&pr.peer)) && pr.peer) {
            hr = pin->ConnectionMediaType(pr.connection.Receive());
            if (FAILED(hr)) return Fail("IPin::ConnectionMediaType", hr);
        } else {
            // Keeps peer null on this path whatever ConnectedTo left there, because IsConnected
            // tests nothing else.
            pr.peer.Reset();
            ComPtr<IEnumMediaTypes> types;
            AM_MEDIA_TYPE* first = nullptr;
            // Only the first offered type is taken; Adopt becomes its owner and frees the
            // structure around it. A pin that offers none keeps an empty preferred type.
            if (SUCCEEDED(pin->EnumMediaTypes(&types)) && types && types->Next(1, &first, nullptr) == S_OK)
                pr.preferred.Adopt(first);
        }
        record.pins.push_back(std::move(pr));
    }
    return S_OK;
}

// Peers are resolved after every filter is known, since enumeration order is arbitrary.
void ResolvePeers(GraphSnapshot& snapshot) {
    for (FilterRecord& record : snapshot.filters) {
        for (PinRecord& pr : record.pins) {
            // Unconnected pins keep peerFilter at -1 and an empty peer name.
            if (!pr.peer) continue;
            PIN_INFO info = {};
            if (FAILED(pr.peer->QueryPinInfo(&info))) continue;
            pr.peerPinName = info.achName;
            if (info.pFilter) {
                // The lookup comes before the Release, while the pointer is still held. A filter
                // that is not in the list gives -1, which PeerText shows as outside the graph.
                pr.peerFilter = snapshot.FindFilter(info.pFilter);
                info.pFilter->Release();
            }
        }
    }
}

}  // namespace

// Old contents are dropped first. On failure the snapshot may hold the filters described so far,
// with their peers unresolved, so it is to be used only after success.
HRESULT TakeSnapshot(IFilterGraph* graph, GraphSnapshot& snapshot) {
    if (!graph) return E_POINTER;
    snapshot.filters.clear();

    ComPtr<IEnumFilters> filters;
    HRESULT hr = graph->EnumFilters(&filters);
    if (FAILED(hr)) return Fail("IFilterGraph::EnumFilters", hr);
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        FilterRecord record;
        hr = DescribeFilter(filter.Get(), record);
        if (FAILED(hr)) return hr;
        snapshot.filters.push_back(std::move(record));
    }
    ResolvePeers(snapshot);
    return S_OK;
}

}  // namespace qxplay
