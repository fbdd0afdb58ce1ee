#pragma once
#include <windows.h>

// The settings file beside a media file: the media path with its extension
// replaced by "qxt" (D:\Movies\film.avi -> D:\Movies\film.qxt, film.webm ->
// film.qxt; a name without an extension gets ".qxt"), section "QXT". Read and
// written through the wide profile calls, so that a path outside the system
// code page works; the file's text is ANSI in the system code page, or
// Unicode with its byte order mark.

// The settings path in a new array for delete[], or null without a media path.
WCHAR* SettingsPathOf(const WCHAR* mediaPath);

// Key "Audio_<number>": the name of that track, cut to fit the buffer; false,
// with an empty name, when the path, the file or the key is missing. An
// empty value is a setting.
bool ReadTrackSetting(const WCHAR* mediaPath, int number, WCHAR* name, int nameChars);

// Key "Audio_def": the default track number, -1 when the path, the file or
// the key is missing.
LONG ReadDefaultTrackSetting(const WCHAR* mediaPath);

// Writes key "Audio_<number>" as "0x<hex>", the form the reading above turns
// back into that language, and "Audio_def"; other keys stay. False, with
// GetLastError's code, when the file cannot be written.
bool WriteTrackLanguageSetting(const WCHAR* settingsPath, int number, LCID lcid);
bool WriteDefaultTrackSetting(const WCHAR* settingsPath, LONG number);
