#pragma once
#include <dshow.h>
#include <string>

namespace qxtest {

// CoCreateInstance of the runtime's filter graph. When COM answers that it
// could not read the registry (REGDB_E_*), what the registry itself holds of
// the class is written to standard output (see RegistryOfFilterGraph), so
// that a run meeting it says why.
HRESULT CreateFilterGraph(IGraphBuilder** graph);

// What RegOpenKeyExW says of HKCR\CLSID\{FilterGraph}\InprocServer32, and
// the server it names.
std::string RegistryOfFilterGraph();

}  // namespace qxtest
