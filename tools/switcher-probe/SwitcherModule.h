#pragma once
#include <dshow.h>
#include <string>

// The full path of the module whose code serves the filter: the module that
// holds the object's vtable. Empty when it cannot be told.
std::wstring ModuleOfObject(IUnknown* object);

// The first filter of the graph whose class is the switcher's, or null; the
// caller releases it.
IBaseFilter* FindSwitcher(IFilterGraph* graph);
