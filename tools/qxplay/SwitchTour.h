#pragma once
#include <windows.h>
#include <dshow.h>

#include "AudioRoute.h"
#include "GraphSnapshot.h"
#include "TrackTable.h"

namespace qxplay {

// Plays the graph and, while it plays, switches the switcher through every
// track with IAMStreamSelect::Enable; after each switch it says which track
// was heard, measured from the audio that a Sample Grabber behind the switcher
// saw. Then the file plays to its end. Returns the process exit code: 0 when
// every switch was heard as asked, 3 when no audio arrived, 4 when a switch
// gave another track or could not be measured, 1 when a call failed.
int PlayWithSwitchTour(IGraphBuilder* graph, const GraphSnapshot& snapshot, const AudioRoute& route,
                       const SwitcherInterfaces& sw);

}  // namespace qxplay
