#pragma once
#include <windows.h>

// The modal dialog behind the page's "Edit ..." button: a language for the
// page's selected line and the page's default audio language. Its creation
// parameter is the page (CSwitcherPropertyPage*); it writes only into the
// page's list and members, and only on OK.
INT_PTR CALLBACK TrackLanguageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
