#pragma once
#include <windows.h>

// The settings file beside a media file: the media path with "qxt" for its
// last three characters (D:\Movies\film.avi -> D:\Movies\film.qxt), section
// "QXT". Read through the wide profile calls, so that a path outside the
// system code page works; the file's text is ANSI in the system code page,
// or Unicode with its byte order mark. Nothing here writes the file.

// Key "Audio_<number>": the name of that track, cut to fit the buffer; false,
// with an empty name, when the path, the file or the key is missing. An
// empty value is a setting.
bool ReadTrackSetting(const WCHAR* mediaPath, int number, WCHAR* name, int nameChars);

// Key "Audio_def": the default track number, -1 when the path, the file or
// the key is missing.
LONG ReadDefaultTrackSetting(const WCHAR* mediaPath);
