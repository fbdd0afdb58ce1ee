#pragma once
#include <string>
#include <vector>

// What hostile-repeat is asked to do.
struct RepeatOptions {
    std::vector<std::string> caseNames;   // names of the hostile corpus, as the test prints them
    bool wholeCorpus = false;     // every case the test runs, in its order
    int rounds = 100;
    bool withSwitcher = true;     // false: the graph as Wine builds it alone
    bool hold = false;            // on a hang, wait for a debugger instead of ending
    unsigned long deadlineMs = 30000;
    bool list = false;            // print the corpus's names and end
};

// False, with the reason in *error, when the command line cannot be used.
bool ParseRepeatOptions(int argc, char** argv, RepeatOptions* options, std::string* error);

extern const char kRepeatUsage[];
