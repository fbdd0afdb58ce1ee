#pragma once
#include "tests/kit/PlatformHang.h"
#include <map>
#include <string>
#include <vector>

namespace qxtest {

// The rounds of one case, each run in a child process with a watchdog
// (tests/kit/CaseWatchdog.h): how many passed, how many hung in Wine's
// splitter alone (the platform's, tests/kit/PlatformHang.h), and every other
// end, each a fault of the module with the child's output.
struct RoundTally {
    int rounds = 0;
    int passed = 0;
    int platformHangs = 0;
    std::map<std::string, int> platformKinds;
    std::string platformExample;  // the output of the first of them
    std::vector<std::string> faults;

    void Add(const ChildResult& run);
    void Merge(const RoundTally& other);
    // "20 rounds, 3 hung in Wine's splitter (...), 0 other faults"
    std::string Summary() const;
};

// Below this chance, more rounds with the switcher hanging in Wine's
// splitter than without it are not chance: a healthy module goes below it in
// one run in a hundred thousand, while a switcher that makes the splitter's
// Stop hang in two rounds of three, beside controls that hang in one of
// twenty (as decommitting a streaming upstream's allocator once did), goes
// below it in almost every run.
const double kPlatformRateChance = 1e-5;

// The chance that the rounds of `mine` hang in Wine's splitter at least as
// often as they did if both sets of rounds hung alike (a one-sided exact
// test on the two sets' counts); 1 when `mine` hangs no more often.
double MoreHangsByChance(const RoundTally& mine, const RoundTally& others);

}  // namespace qxtest
