#pragma once
#include <windows.h>

// Saves what the screen shows of the window, frame included, as a 24-bit
// bottom-up BMP file. False when the window has no area or the file cannot
// be written.
bool SaveWindowImage(HWND window, const wchar_t* path);
