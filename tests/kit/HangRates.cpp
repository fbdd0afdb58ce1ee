#include "tests/kit/HangRates.h"
#include "tests/kit/CaseWatchdog.h"
#include <cmath>

namespace qxtest {

namespace {

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

double LogChoose(int n, int k)
{
    return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}

}  // namespace

void RoundTally::Add(const ChildResult& run)
{
    rounds++;
    if (run.exitCode == 0) {
        passed++;
        return;
    }
    bool hung = run.exitCode == CaseWatchdog::kHungExitCode && run.output.find("HUNG:") != std::string::npos;
    const char* kind = hung ? WineSplitterHang(run.output) : nullptr;
    if (kind) {
        platformHangs++;
        platformKinds[kind]++;
        if (platformExample.empty())
            platformExample = run.output;
        return;
    }
    std::string what = !hung                ? run.exitCode == ~0u
                                                  ? "a round gave no report within its time (or did not start)"
                                                  : "a round ended with exit code " + std::to_string(run.exitCode)
                       : Contains(run.output, "QXSwitch.ax") ? "a round hung with a thread in the switcher"
                       : Contains(run.output, "GetBuffer")   ? "a round hung with a thread waiting for an allocator's buffer"
                                                             : "a round hung, not in Wine's splitter alone";
    faults.push_back(what + ":\n" + run.output);
}

void RoundTally::Merge(const RoundTally& other)
{
    rounds += other.rounds;
    passed += other.passed;
    platformHangs += other.platformHangs;
    for (const auto& kind : other.platformKinds)
        platformKinds[kind.first] += kind.second;
    if (platformExample.empty())
        platformExample = other.platformExample;
    faults.insert(faults.end(), other.faults.begin(), other.faults.end());
}

std::string RoundTally::Summary() const
{
    std::string text = std::to_string(rounds) + " rounds, " + std::to_string(platformHangs) + " hung in Wine's splitter";
    std::string kinds;
    for (const auto& kind : platformKinds)
        kinds += (kinds.empty() ? "" : ", ") + kind.first + ": " + std::to_string(kind.second);
    if (!kinds.empty())
        text += " (" + kinds + ")";
    return text + ", " + std::to_string(faults.size()) + " other faults";
}

double MoreHangsByChance(const RoundTally& mine, const RoundTally& others)
{
    const int n = mine.rounds, m = others.rounds;
    const int k = mine.platformHangs, hangs = mine.platformHangs + others.platformHangs;
    if (n == 0 || m == 0 || static_cast<double>(k) * m <= static_cast<double>(others.platformHangs) * n)
        return 1.0;
    // Of all the hangs, as many or more falling among mine as the rounds'
    // shares would put there by chance.
    const double all = LogChoose(n + m, hangs);
    double chance = 0;
    for (int i = k; i <= hangs && i <= n; i++)
        if (hangs - i <= m)
            chance += std::exp(LogChoose(n, i) + LogChoose(m, hangs - i) - all);
    return chance;
}

}  // namespace qxtest
