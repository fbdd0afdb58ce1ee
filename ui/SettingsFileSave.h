#pragma once
#include <windows.h>

class CSwitcherFilter;

// Whether the tag editor can save into the source: an AVI by its first bytes.
// A source that cannot be read, or none found, counts as one: the editor then
// says what is wrong with it.
bool EditorCanWrite(const WCHAR* sourcePath);

// For a source the editor cannot write (Matroska, MP4, ...): asks whether to
// keep the track languages and the default track in the settings file beside
// it, where the module reads them on the next open, and writes them on Yes.
// A file that cannot be written is reported in a message box.
void OfferToKeepInSettingsFile(CSwitcherFilter* filter, const WCHAR* sourcePath);
