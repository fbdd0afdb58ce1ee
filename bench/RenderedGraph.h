#pragma once
#include "tests/kit/ComRef.h"
#include <dshow.h>
#include <string>

namespace qxbench {

// A new filter graph that has rendered the file, and in it the one switcher
// (null when there is none); false with the reason when RenderFile failed, or
// when the graph has a switcher against expectSwitcher or lacks one it should have.
bool RenderInNewGraph(const std::wstring& path, bool expectSwitcher, qxtest::ComRef<IGraphBuilder>* graph,
                      qxtest::ComRef<IBaseFilter>* switcher, std::string* why);

}  // namespace qxbench
