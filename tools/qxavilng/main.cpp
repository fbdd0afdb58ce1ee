// QXAVILNG.EXE, the tag editor that the stream switcher's save prompt starts:
//   QXAVILNG "path" default-id track-id...
// writes the language identifiers into the AVI file's stream headers.
#include <windows.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <vector>

#include "win32/MessageOutput.h"
#include "win32/Win32FileOpener.h"

namespace {

// Turns the process's own command line into one RunEditor call. A short command line comes back as
// a usage outcome; exceptions are left to main.
avilng::EditorOutcome Run()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return avilng::UsageOutcome("the command line cannot be read");
    // The strings are copied first because argv and all its text live in the single block that
    // LocalFree releases.
    std::vector<std::wstring> args(argv, argv + argc);
    LocalFree(argv);

    // args[0] is the program, so a size of 1 means no file name and a size of 2 means a file name
    // without a default identifier.
    if (args.size() < 3)
        return avilng::UsageOutcome(args.size() < 2 ? "the file name is missing"
                                                    : "the default language identifier is missing");
    std::vector<std::string> numbers;
    // The default identifier becomes numbers[0] and the track identifiers follow in command-line
    // order.
    for (size_t i = 2; i < args.size(); ++i)
        numbers.push_back(avilng::ToUtf8(args[i]));
    avilng::Win32FileOpener opener(args[1]);
    return avilng::RunEditor(avilng::ToUtf8(args[1]), numbers, opener);
}

}  // namespace

int main()
{
    avilng::EditorOutcome outcome;
    try {
        outcome = Run();
    } catch (const std::exception& e) {
        outcome.exitCode = avilng::kExitIoError;
        outcome.message = std::string("QXAVILNG: ") + e.what() + "; the file was not changed.\n";
    }
    // The exit code is tested before hasNotes, so an outcome that did not save is shown as a
    // refusal even if it carries notes.
    avilng::MessageKind kind = outcome.exitCode != avilng::kExitSaved ? avilng::MessageKind::Refusal
                               : outcome.hasNotes                      ? avilng::MessageKind::Note
                                                                       : avilng::MessageKind::Report;
    avilng::ShowMessage(outcome.message, kind);
    return outcome.exitCode;
}
