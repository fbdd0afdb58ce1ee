#pragma once
#include <windows.h>

// Starts the tag editor QXAVILNG.EXE from the module's own folder, where the
// build and the installer put it, with the given parameters, and does not
// wait for it. Without the editor there nothing starts: a search by bare name
// would begin in the player's current directory, often the folder of a
// downloaded film, and run whatever QXAVILNG.EXE was planted there.
void StartTagEditor(const WCHAR* parameters);
