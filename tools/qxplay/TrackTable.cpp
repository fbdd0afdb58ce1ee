/*
 * Reads the switcher's stream list into a table and prints it in aligned columns.
 * GetSwitcherInterfaces gathers what ReadTrackTable needs, and PrintTrackTable works from the
 * finished rows without calling the filter again. Missing interfaces or failed calls give an empty
 * or shorter table instead of an error, so a row is identified by its index field and not by its
 * position.
 */
#include "TrackTable.h"

#include <cstdio>

#include "MediaTypeText.h"
#include "Text.h"

namespace qxplay {

SwitcherInterfaces GetSwitcherInterfaces(IBaseFilter* switcher) {
    SwitcherInterfaces sw;
    if (!switcher) return sw;
    // The results go unchecked because an interface the filter lacks leaves its pointer null;
    // users of the struct must test for that, as ReadTrackTable does.
    switcher->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(sw.select.GetAddressOf()));
    switcher->QueryInterface(IID_ISwitcherControl, reinterpret_cast<void**>(sw.control.GetAddressOf()));
    switcher->QueryInterface(IID_PPV_ARGS(&sw.content));  // the import library lacks IID_IAMMediaContent
    return sw;
}

TrackTable ReadTrackTable(const SwitcherInterfaces& sw) {
    TrackTable table;
    if (!sw.select || !sw.control) return table;
    DWORD count = 0;
    if (FAILED(sw.select->Count(&count))) return table;
    sw.control->GetDefaultTrack(&table.defaultTrack);
    table.activeTrack = sw.control->GetActiveTrack();
    for (DWORD i = 0; i < count; ++i) {
        TrackRow row;
        row.index = static_cast<LONG>(i);
        AM_MEDIA_TYPE* type = nullptr;
        DWORD flags = 0;
        WCHAR* name = nullptr;
        // Compared with S_OK because Info answers S_FALSE, a success code, for an index out of
        // range, and such a row would hold no data.
        if (sw.select->Info(row.index, &type, &flags, &row.lcid, &row.group, &name, nullptr, nullptr) != S_OK)
            continue;
        // Info returns the type and the name as task memory. The row takes over the type, while
        // the name is copied and then freed.
        row.type.Adopt(type);
        if (name) {
            row.name = name;
            CoTaskMemFree(name);
        }
        row.enabled = (flags & AMSTREAMSELECTINFO_ENABLED) != 0;
        // The index counts from 0 and the default track from 1, so a default of 2 marks index 1.
        row.isDefault = row.IsAudioTrack() && row.index + 1 == table.defaultTrack;
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::string LanguageDisplayName(LCID lcid) {
    if (lcid == 0) return "-";
    wchar_t name[128];
    // The returned length includes the terminator: 1 is an empty name and 0 a failure, and both
    // show as a dash.
    if (GetLocaleInfoW(lcid, LOCALE_SLANGUAGE, name, 128) <= 1) return "-";
    return Utf8(name);
}

// UTF-8 text padded with blanks to a width in characters, as a terminal
// shows them; printf's widths count bytes.
std::string Padded(const std::string& utf8, size_t width) {
    size_t characters = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++characters;
    return characters < width ? utf8 + std::string(width - characters, ' ') : utf8;
}

void PrintTrackTable(const TrackTable& table) {
    std::printf("Tracks: %zu entries (IAMStreamSelect), default track %ld, active index %ld (ISwitcherControl)\n",
                table.rows.size(), static_cast<long>(table.defaultTrack), static_cast<long>(table.activeTrack));
    std::printf("  %-5s  %-26s  %-6s  %-26s  %-7s  %-6s  %s\n", "index", "name", "LCID", "language", "default",
                "active", "format");
    for (const TrackRow& row : table.rows) {
        char lcid[16];
        std::snprintf(lcid, sizeof lcid, "0x%04lX", static_cast<unsigned long>(row.lcid));
        const WAVEFORMATEX* wave = row.type.Wave();
        std::string format = !row.IsAudioTrack() ? "(not an audio track)"
                             : wave             ? WaveFormatText(*wave)
                                                : MediaTypeText(row.type.Get());
        // Name and language may hold non-ASCII text and come padded already; the remaining columns
        // are ASCII, where printf's own widths are right.
        std::printf("  %-5ld  %s  %-6s  %s  %-7s  %-6s  %s\n", static_cast<long>(row.index),
                    Padded(Utf8(row.name), 26).c_str(), lcid, Padded(LanguageDisplayName(row.lcid), 26).c_str(),
                    row.isDefault ? "yes" : "-",
                    row.enabled ? "yes" : "-", format.c_str());
    }
}

}  // namespace qxplay
