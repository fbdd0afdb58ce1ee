/*
 * Builds the argument string for the tag editor from the switcher's catalogue and track list. The
 * tracks are counted first to size one array, which is then filled from left to right through a
 * moving end pointer.
 */
#include "ui/EditorParameters.h"
#include "filter/SwitcherFilter.h"
#include <cwchar>
#include <new>

namespace {

// A blank, a minus sign and ten digits.
constexpr size_t NUMBER_CHARS = 12;

// Probes indexes from 0 until one does not return S_OK.
LONG CountTracks(CSwitcherFilter* filter)
{
    LCID lcid;
    LONG count = 0;
    while (filter->GetTrackLCID(count, &lcid) == S_OK)
        count++;
    return count;
}

// A stored number of -1 (not determined), 0 or one beyond the tracks gives 0.
LCID DefaultTrackLcid(CSwitcherFilter* filter)
{
    LCID lcid = 0;
    const LONG number = filter->Catalogue().StoredDefaultTrack();
    // The stored number is 1-based: 2 reads index 1.
    if (number >= 1 && filter->GetTrackLCID(number - 1, &lcid) == S_OK)
        return lcid;
    return 0;
}

WCHAR* AppendNumber(WCHAR* end, LCID lcid)
{
    // The cast to signed prints 0xFFFFFFFF as -1. The returned pointer stands on the terminator,
    // which the next append overwrites.
    return end + wsprintfW(end, L" %ld", static_cast<long>(static_cast<LONG>(lcid)));
}

}  // namespace

const WCHAR* EditorSourcePath(const CSwitcherFilter* filter)
{
    if (!filter->Catalogue().SourceKnown() || !filter->Catalogue().SourcePath())
        return L"";
    return filter->Catalogue().SourcePath();
}

WCHAR* BuildEditorParameters(CSwitcherFilter* filter)
{
    LONG tracks = CountTracks(filter);
    const WCHAR* path = EditorSourcePath(filter);
    size_t pathChars = wcslen(path);
    // A path of 10 characters and 2 tracks need 10 + 2 + 12 * 3 + 1 = 49.
    size_t size = pathChars + 2 + NUMBER_CHARS * (static_cast<size_t>(tracks) + 1) + 1;
    WCHAR* parameters = new (std::nothrow) WCHAR[size];
    if (!parameters)
        return nullptr;

    WCHAR* end = parameters;
    *end++ = L'"';
    wmemcpy(end, path, pathChars);
    end += pathChars;
    *end++ = L'"';
    end = AppendNumber(end, DefaultTrackLcid(filter));
    LCID lcid;
    // Stopping at the counted tracks keeps the writes within the array.
    for (LONG i = 0; i < tracks && filter->GetTrackLCID(i, &lcid) == S_OK; i++)
        end = AppendNumber(end, lcid);
    *end = L'\0';
    return parameters;
}
