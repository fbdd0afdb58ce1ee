#pragma once
#include <string>

namespace qxplay {

struct Options {
    std::wstring file;
    bool play = true;
    bool grab = true;   // put the Sample Grabber behind the switcher
    bool page = false;  // show the switcher's property page while the file plays
    bool tour = true;   // switch through every track while the file plays
};

// Reads the process's own command line; false with a message on stderr when it makes no sense.
bool ParseCommandLine(Options& options);

void PrintUsage();

}  // namespace qxplay
