#pragma once
#include <windows.h>
#include <dshow.h>
#include <qnetwork.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "OwnedMediaType.h"
#include "include/ISwitcherControl.h"

namespace qxplay {

using Microsoft::WRL::ComPtr;

// The switcher's interfaces for its tracks, from the switcher filter.
struct SwitcherInterfaces {
    ComPtr<IAMStreamSelect> select;
    ComPtr<ISwitcherControl> control;
    ComPtr<IAMMediaContent> content;

    bool Complete() const { return select && control && content; }
};

SwitcherInterfaces GetSwitcherInterfaces(IBaseFilter* switcher);

// One entry of IAMStreamSelect, as Info reports it.
struct TrackRow {
    LONG index = 0;
    std::wstring name;
    LCID lcid = 0;
    DWORD group = 0;
    bool enabled = false;
    bool isDefault = false;  // ISwitcherControl's default track number names it
    OwnedMediaType type;

    bool IsAudioTrack() const { return group == 0x73647561; }  // MEDIATYPE_Audio's first 32 bits
};

struct TrackTable {
    std::vector<TrackRow> rows;   // the entries 0 .. Count - 1
    LONG defaultTrack = 0;        // 1-based, as GetDefaultTrack gives it
    LONG activeTrack = -1;        // GetActiveTrack
};

TrackTable ReadTrackTable(const SwitcherInterfaces& sw);

// index, name, LCID, language display name, default, active and format, one line per entry.
void PrintTrackTable(const TrackTable& table);

// The language's display name in the system's language, or "-".
std::string LanguageDisplayName(LCID lcid);

}  // namespace qxplay
