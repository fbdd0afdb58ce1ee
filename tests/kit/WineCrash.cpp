#include "tests/kit/WineCrash.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace qxtest {

namespace {

const size_t kFramesNamed = 4;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "  1 0x0229d57b FM2_WriteFilterData+0x2bb(prf2=...) [...] in quartz (...)"
// becomes "FM2_WriteFilterData in quartz".
std::string FrameName(const std::string& line)
{
    std::istringstream words(line);
    std::string index, address, function;
    words >> index >> address >> function;
    function = function.substr(0, function.find_first_of("+("));
    size_t in = line.rfind(" in ");
    std::string module;
    if (in != std::string::npos) {
        module = line.substr(in + 4);
        module = module.substr(0, module.find(' '));
    }
    if (function == "in")
        return "(" + module + ")";
    return module.empty() ? function : function + " in " + module;
}

}  // namespace

std::string WineCrashSummary(const std::string& output)
{
    size_t report = output.find("Unhandled exception: ");
    if (report == std::string::npos)
        return std::string();
    size_t lineEnd = output.find('\n', report);
    std::string summary = output.substr(report + 21, lineEnd == std::string::npos ? std::string::npos : lineEnd - report - 21);
    while (!summary.empty() && (summary.back() == '.' || summary.back() == '\r'))
        summary.pop_back();
    size_t trace = output.find("Backtrace:", report);
    if (trace == std::string::npos)
        return summary + "; no backtrace";
    std::istringstream lines(output.substr(trace));
    std::string line, frames;
    std::getline(lines, line);  // "Backtrace:"
    size_t named = 0;
    bool inSwitcher = false;
    while (std::getline(lines, line)) {
        size_t first = line.find_first_not_of(" =>");
        if (first == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[first])))
            break;  // the end of the backtrace
        if (Lower(line).find("qxswitch") != std::string::npos)
            inSwitcher = true;
        if (named++ < kFramesNamed)
            frames += (frames.empty() ? "" : " <- ") + FrameName(line.substr(first));
    }
    return summary + "; " + frames + (inSwitcher ? "; a frame in the switcher's module" : "; no frame in the switcher's module");
}

}  // namespace qxtest
