#pragma once
// Command line of mkavi, the test-movie writer.
#include <string>
#include <vector>

#include "AviWriter.h"

namespace avi {

struct MkaviOptions {
    std::string outPath;
    Movie movie;
};

// Three tones in three languages (0x409, 0x407, 0x40c) behind an English video
// stream, four seconds, with a title and an artist tag.
Movie DemoMovie();

// Parses the arguments that follow the program name. Without any --track the
// demo movie is the starting point and the other options change it.
// On failure returns false and says why in 'error'.
bool ParseMkaviArgs(const std::vector<std::string>& args, MkaviOptions* options,
                    std::string* error);

const char* MkaviUsage();

}  // namespace avi
