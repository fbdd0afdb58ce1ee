#pragma once
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "OwnedMediaType.h"

namespace qxplay {

using Microsoft::WRL::ComPtr;

struct PinRecord {
    ComPtr<IPin> pin;
    PIN_DIRECTION direction = PINDIR_INPUT;
    std::wstring name;
    ComPtr<IPin> peer;            // null when unconnected
    int peerFilter = -1;          // index into GraphSnapshot::filters, -1 if not in the snapshot
    std::wstring peerPinName;
    OwnedMediaType connection;    // set when connected
    OwnedMediaType preferred;     // first offered type of an unconnected pin, if any

    bool IsConnected() const { return peer != nullptr; }
    bool IsOutput() const { return direction == PINDIR_OUTPUT; }
    // Audio by the connection type, or by the offered one while unconnected.
    bool CarriesAudio() const { return IsConnected() ? connection.IsAudio() : preferred.IsAudio(); }
};

struct FilterRecord {
    ComPtr<IBaseFilter> filter;
    std::wstring name;
    CLSID clsid = GUID_NULL;
    std::vector<PinRecord> pins;
};

// What the graph holds at one moment: filters in enumeration order, pins in each filter's order.
struct GraphSnapshot {
    std::vector<FilterRecord> filters;

    int FindFilter(const CLSID& clsid, int after = -1) const;
    int FindFilter(IBaseFilter* filter) const;
    // "filter.pin" of a pin's peer, or "-" when unconnected.
    std::string PeerText(const PinRecord& pin) const;
};

HRESULT TakeSnapshot(IFilterGraph* graph, GraphSnapshot& snapshot);

}  // namespace qxplay
