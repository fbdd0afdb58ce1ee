#pragma once
#include "GraphSnapshot.h"

namespace qxplay {

// Every filter with its name and class, every pin with direction, name, peer and connection type.
void PrintGraph(const GraphSnapshot& snapshot);

}  // namespace qxplay
