#include "filter/SwitcherFilter.h"
#include <cstdio>

// Until the catalogue reads tags and settings, every track has its default name.
LCID CSwitcherFilter::NameTrack(int trackIndex, char* name, WCHAR* wideName)
{
    snprintf(name, TEXT_CHARS, "Audio Track %d", trackIndex + 1);
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, TEXT_CHARS) == 0)
        wideName[0] = L'\0';
    return 0;
}

LONG CSwitcherFilter::GetDefaultTrackNumber()
{
    if (m_iDefaultTrack >= 0)
        return m_iDefaultTrack;
    m_iDefaultTrack = 1;
    return 1;
}
