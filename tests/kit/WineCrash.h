#pragma once
#include <string>

namespace qxtest {

// What Wine's crash report in a child's output says, in one line: the
// exception, the innermost frames of the crashing thread, and whether any of
// its frames is in the switcher's module. Empty when the output holds no
// such report.
std::string WineCrashSummary(const std::string& output);

}  // namespace qxtest
