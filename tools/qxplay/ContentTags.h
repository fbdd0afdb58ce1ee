#pragma once
#include "TrackTable.h"

namespace qxplay {

// What the switcher found out about its source: the file (GetSourceFileName),
// the tags it derived from the stream headers (GetSourceProperty) and the
// thirteen media-content tags (IAMMediaContent).
void PrintSourceAndTags(const SwitcherInterfaces& sw);

}  // namespace qxplay
