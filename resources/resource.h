#pragma once
// Identifiers of the dialogs and strings of the property page and the track
// language dialog; the resource script and the code share them.

#define IDD_SWITCHER_PAGE 101
#define IDD_TRACK_LANGUAGE 102
#define IDS_PAGE_TITLE 306

// Property page
#define IDC_SWITCH_TRACK 1002
#define IDC_TRACK_LIST 1004
#define IDC_EDIT_LANGUAGE 1005

// Track language dialog
#define IDC_TRACK_LANGUAGE 1004
#define IDC_DEFAULT_LANGUAGE 1006
