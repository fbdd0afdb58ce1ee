#pragma once
#include <windows.h>

// Track names and language names in the user interface: ANSI, 259 characters
// and the terminator.
constexpr int TRACK_TEXT_CHARS = 260;

// The text of a list box line or a combo box entry, cut to fit the buffer of
// TRACK_TEXT_CHARS; empty when there is no such item.
void ReadListLine(HWND list, LONG index, char* text);
void ReadComboEntry(HWND combo, LONG index, char* text);
