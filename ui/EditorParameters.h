#pragma once

class CSwitcherFilter;

// The tag editor's command line after the program: the source path in double
// quotes, the default track's LCID, then every track's LCID in track order,
// each after one blank and in signed decimal. A new array for delete[], or
// null when memory runs out.
char* BuildEditorParameters(CSwitcherFilter* filter);
