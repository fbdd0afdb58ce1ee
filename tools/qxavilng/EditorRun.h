#pragma once
// One run of the tag editor, apart from the platform: the numbers are checked,
// the file is opened through the platform's FileOpener, patched and closed,
// and the run ends in an exit code and a message for the user.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AviLanguagePatch.h"

namespace avilng {

enum ExitCode {
    kExitSaved = 0,
    kExitUsage = 1,          // arguments missing or not numbers
    kExitNotFound = 2,       // no such file
    kExitNotWritable = 3,    // read-only, access denied, or not a plain file
    kExitInUse = 4,          // another process has the file open
    kExitNotAvi = 5,         // not an AVI file, or a malformed one
    kExitCountMismatch = 6,  // audio streams and identifiers differ in number, or no audio
    kExitIoError = 7,        // a read or write failed
};

enum class OpenFailure { None, NotFound, NotAFile, ReadOnly, InUse, Denied, Other };

// Opens the one file named on the command line, for reading and writing and
// shared with nobody, so that no other process changes it while it is patched.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // On OpenFailure::None *file holds the open file; otherwise *detail may
    // hold the system's own words for the failure.
    virtual OpenFailure Open(std::unique_ptr<ByteFile>* file, std::string* detail) = 0;
    virtual void Pause(std::chrono::milliseconds time) = 0;
};

struct EditorOutcome {
    int exitCode = kExitSaved;
    std::string message;   // one or more lines, each ending in '\n'
    // A save that stored less than was asked (no video stream for the default
    // language, for instance): its notes say what, and must reach the user.
    bool hasNotes = false;
};

struct EditorTiming {
    // The player that starts the editor may still be closing the file when
    // the editor starts: a file in use is tried again for a while.
    int inUseAttempts = 20;
    std::chrono::milliseconds inUsePause{150};
};

// displayPath names the file in messages (UTF-8); numbers are the arguments
// after the path. The file is closed again before this returns.
EditorOutcome RunEditor(const std::string& displayPath, const std::vector<std::string>& numbers,
                        FileOpener& opener, const EditorTiming& timing = EditorTiming());

// For a command line without the path.
EditorOutcome UsageOutcome(const std::string& problem);

}  // namespace avilng
