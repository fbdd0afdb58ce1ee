#pragma once
// Tone movies on disk and their tone tracks are ToneMovie's; this name stays
// for the files that still include it.
#include "tests/kit/ToneMovie.h"
