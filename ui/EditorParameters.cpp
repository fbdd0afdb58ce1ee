#include "ui/EditorParameters.h"
#include "filter/SwitcherFilter.h"
#include <cstring>
#include <new>

namespace {

// A blank, a minus sign and ten digits.
constexpr size_t NUMBER_CHARS = 12;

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
    if (filter->m_iDefaultTrack >= 1 && filter->GetTrackLCID(filter->m_iDefaultTrack - 1, &lcid) == S_OK)
        return lcid;
    return 0;
}

char* AppendNumber(char* end, LCID lcid)
{
    return end + wsprintfA(end, " %ld", static_cast<long>(static_cast<LONG>(lcid)));
}

}  // namespace

char* BuildEditorParameters(CSwitcherFilter* filter)
{
    LONG tracks = CountTracks(filter);
    size_t pathChars = strlen(filter->m_szSourcePath);
    size_t size = pathChars + 2 + NUMBER_CHARS * (static_cast<size_t>(tracks) + 1) + 1;
    char* parameters = new (std::nothrow) char[size];
    if (!parameters)
        return nullptr;

    char* end = parameters;
    *end++ = '"';
    memcpy(end, filter->m_szSourcePath, pathChars);
    end += pathChars;
    *end++ = '"';
    end = AppendNumber(end, DefaultTrackLcid(filter));
    LCID lcid;
    for (LONG i = 0; i < tracks && filter->GetTrackLCID(i, &lcid) == S_OK; i++)
        end = AppendNumber(end, lcid);
    *end = '\0';
    return parameters;
}
