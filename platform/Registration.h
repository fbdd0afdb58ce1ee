#pragma once
#include <windows.h>
#include "DShow.h"

// Filter setup data, the records from which the filter mapper entry is written.
typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER_REC {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};
typedef AMOVIESETUP_FILTER_REC AMOVIESETUP_FILTER;

// Writes (TRUE) or removes (FALSE) the COM class keys of every class table entry
// and the filter mapper entries of those that carry setup data.
STDAPI AMovieDllRegisterServer2(BOOL bRegister);
