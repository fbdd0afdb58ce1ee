/*
 * Fills Options from the process's own command line and holds the usage text. Parsing walks the
 * arguments once and stops at the first one it cannot accept. Switches only change defaults, so
 * their order does not matter, and exactly one file name is required.
 */
#include "CommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "Text.h"

namespace qxplay {

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: qxplay <file> [--no-play] [--no-grab] [--no-tour] [--page]\n"
                 "  Renders <file> in a DirectShow graph, prints the graph, the audio route, the\n"
                 "  switcher's track table and the file's tags, then plays it to the end; while it\n"
                 "  plays it switches through every track and tells which one was heard.\n"
                 "  --no-play  stop after printing the graph and the tracks\n"
                 "  --no-grab  play the graph as rendered, without the Sample Grabber\n"
                 "  --no-tour  play without switching; report which track reached the renderer\n"
                 "  --page     play and show the switcher's property page until it is closed\n"
                 "exit codes: 0 done, 1 a DirectShow or COM call failed, 2 bad arguments,\n"
                 "            3 played, but no audio reached the renderer,\n"
                 "            4 a switch did not give the track asked for\n");
}

// Options not named keep the values they came in with. After a false result the structure may be
// partly filled.
bool ParseCommandLine(Options& options) {
    // Wide arguments, so file names outside the code page survive.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) {
        std::fprintf(stderr, "qxplay: cannot read the command line\n");
        return false;
    }
    bool ok = true;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc && ok; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--no-play") {
            options.play = false;
        } else if (arg == L"--no-grab") {
            options.grab = false;
        } else if (arg == L"--no-tour") {
            options.tour = false;
        } else if (arg == L"--page") {
            options.page = true;
        } else if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
            // A request for help also ends in false, but without an error message.
            ok = false;
        } else if (arg.size() > 1 && arg[0] == L'-' && arg[1] == L'-') {
            // Only two dashes mark an option: "-clip.avi" is taken as a file name, while a bare
            // "--" is refused here.
            std::fprintf(stderr, "qxplay: unknown option %s\n", Utf8(arg).c_str());
            ok = false;
        } else if (options.file.empty()) {
            // An empty argument leaves file empty, so a later name is still accepted, and without
            // one the check after the loop reports the missing file.
            options.file = arg;
        } else {
            std::fprintf(stderr, "qxplay: more than one file given\n");
            ok = false;
        }
    }
    // Errors clear ok instead of returning from the loop, so that this one call frees the argument
    // block on each path.
    LocalFree(argv);
    if (ok && options.file.empty()) {
        std::fprintf(stderr, "qxplay: no file given\n");
        ok = false;
    }
    return ok;
}

}  // namespace qxplay
