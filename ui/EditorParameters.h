#pragma once
#include <windows.h>

class CSwitcherFilter;

// The source path as the save prompt names it: the wide path, which holds
// characters the system code page lacks; empty while no source is known.
const WCHAR* EditorSourcePath(const CSwitcherFilter* filter);

// The tag editor's command line after the program: the source path in double
// quotes, the default track's LCID, then every track's LCID in track order,
// each after one blank and in signed decimal. A new array for delete[], or
// null when memory runs out.
WCHAR* BuildEditorParameters(CSwitcherFilter* filter);
