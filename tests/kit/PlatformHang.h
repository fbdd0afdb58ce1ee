#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace qxtest {

// A hang of Wine's own graph, told apart from one of the switcher's.
//
// Wine's GStreamer splitter can leave a stream thread waiting for a buffer
// of its parser while its Stop waits for that thread, when a stream stopped
// taking buffers just before the splitter stops. A test that meets such a
// hang names a control: a case of the same test program with the same graph
// and no switcher in it. The hang counts as the platform's only when no
// thread works in the switcher's module, the stacks are those of that hang,
// and the control, run again in a child, hangs the same way.

// Stacks (as WriteThreadStacks writes them) of one of those hangs, with no
// thread in QXSwitch.ax but as the caller of the graph's Stop (a track switch
// stops the graph), and no stream thread waiting for an allocator's buffer.
bool IsWineSplitterStopHang(const std::string& stacks);

// Which of Wine's splitter hangs the stacks show, or null: its Stop waiting
// for a stream thread, or its connection to the file waiting for its parser.
const char* WineSplitterHang(const std::string& stacks);

// Whether that hang is the second kind: the splitter's connection to its file
// waiting in Wine's parser (wg_parser_connect), with no thread in the switcher.
bool IsWineParserConnectHang(const std::string& stacks);

// For a hang of Wine's splitter in these stacks: runs this program again for
// the control case alone, in a few children at once, each told to repeat it
// until it hangs (QX_CONTROL_HUNT); true when one hung the same way.
bool ControlShowsSameHang(const std::string& controlFilter, const std::string& stacks, std::string* detail);

// Whether this run is already the one retry a platform hang allows.
bool IsPlatformRetry();

// Runs this program once more with its own command line, its output going
// where this one's goes, and returns its exit code (or failure's).
unsigned RetryThisProgram();

// One run of this program in a child process, for the tests a gtest filter
// selects, with one more environment variable set.
struct ChildResult {
    unsigned exitCode = ~0u;  // ~0u: it did not start or did not end in time
    std::string output;       // its standard output and error
};
ChildResult RunThisProgram(const std::string& gtestFilter, const char* variable, const char* value, DWORD waitMs);

// The same for each filter of a list, in its order, atOnce children at a
// time, none started once budgetMs have passed: the results of those started.
std::vector<ChildResult> RunThisProgramForEach(const std::vector<std::string>& gtestFilters, const char* variable,
                                               const char* value, DWORD waitMs, int atOnce, DWORD budgetMs);

// How many rounds a control case repeats when a test hunts for its hang,
// or 0 when this is no hunt.
int ControlHuntRounds();

}  // namespace qxtest
