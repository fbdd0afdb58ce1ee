#include "tools/hostile-repeat/RepeatOptions.h"

#include <cstdlib>
#include <cstring>

const char kRepeatUsage[] =
    "usage: hostile-repeat CASE... | --corpus [--rounds N] [--without-switcher] [--hold] [--deadline-ms N]\n"
    "       hostile-repeat --list\n"
    "Renders the files of the hostile corpus named (or, with --corpus, every file the test\n"
    "renders, in its order) N times (100), each in a fresh graph, runs it into Null\n"
    "Renderers, stops and releases it, as the hostile files test does. A file that passes\n"
    "its deadline (30000 ms) is a hang: the program names it, its step and every thread's\n"
    "stack, and ends with exit code 3, or with --hold waits for a debugger.\n";

namespace {

bool ReadCount(const char* text, unsigned long* value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    unsigned long n = std::strtoul(text, &end, 10);
    if (*end != '\0' || n == 0)
        return false;
    *value = n;
    return true;
}

}  // namespace

bool ParseRepeatOptions(int argc, char** argv, RepeatOptions* options, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long n = 0;
        if (std::strcmp(arg, "--list") == 0) {
            options->list = true;
        } else if (std::strcmp(arg, "--corpus") == 0) {
            options->wholeCorpus = true;
        } else if (std::strcmp(arg, "--without-switcher") == 0) {
            options->withSwitcher = false;
        } else if (std::strcmp(arg, "--hold") == 0) {
            options->hold = true;
        } else if (std::strcmp(arg, "--rounds") == 0 || std::strcmp(arg, "--deadline-ms") == 0) {
            if (!ReadCount(next, &n)) {
                *error = std::string(arg) + " needs a positive number";
                return false;
            }
            if (arg[2] == 'r')
                options->rounds = static_cast<int>(n);
            else
                options->deadlineMs = n;
            ++i;
        } else if (arg[0] == '-') {
            *error = std::string("unexpected argument ") + arg;
            return false;
        } else {
            options->caseNames.push_back(arg);
        }
    }
    if (!options->list && options->caseNames.empty() == !options->wholeCorpus) {
        *error = "name cases or ask for --corpus, not both";
        return false;
    }
    return true;
}
