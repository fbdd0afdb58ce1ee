// qxavilng on POSIX systems: the tag editor's file logic as a command-line
// tool, with the same arguments and exit codes as QXAVILNG.EXE.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "PosixFileOpener.h"

int main(int argc, char** argv)
{
    try {
        avilng::EditorOutcome outcome;
        if (argc < 3) {
            outcome = avilng::UsageOutcome(argc < 2 ? "the file name is missing"
                                                    : "the default language identifier is missing");
        } else {
            std::vector<std::string> numbers(argv + 2, argv + argc);
            avilng::PosixFileOpener opener(argv[1]);
            outcome = avilng::RunEditor(argv[1], numbers, opener);
        }
        std::fputs(outcome.message.c_str(), outcome.exitCode == avilng::kExitSaved ? stdout : stderr);
        return outcome.exitCode;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "QXAVILNG: %s; the file was not changed.\n", e.what());
        return avilng::kExitIoError;
    }
}
