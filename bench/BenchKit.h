#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace qxbench {

// How a figure is judged against its aim.
enum class AimKind {
    AtMost,  // ratio <= aim passes
    Below,   // ratio < aim passes
    None,    // reported only
};

struct Aim {
    AimKind kind = AimKind::None;
    double value = 0.0;

    static Aim AtMost(double v) { return {AimKind::AtMost, v}; }
    static Aim Below(double v) { return {AimKind::Below, v}; }
    static Aim Report() { return {}; }

    bool Met(double ratio) const;
    std::string Text() const;  // "<= 1.05", "< 1.00", "-"
};

// One line of the figures table: "figure | ratio | aim | verdict | detail".
// A figure that could not be measured carries its reason in the detail.
struct Figure {
    std::string name;
    double ratio = 0.0;
    Aim aim;
    std::string detail;
    bool measured = true;
    // Half width of the ratio's 95 % band, as a share of it; 0 when unknown.
    double uncertainty = 0.0;

    // PASS, ABOVE, INFO or FAILED; UNDECIDED when the aim is missed by less
    // than the band, so that this run cannot tell the two sides apart.
    std::string Verdict() const;
};

void PrintFigure(const Figure& figure);
Figure FailedFigure(const std::string& name, const Aim& aim, const std::string& why);

// Settings of a run; QX_BENCH_ROUNDS and QX_BENCH_ROUND_MS override them, so
// that a quick look and a careful measurement use the same programs.
struct RunSettings {
    int rounds = 61;
    double roundMs = 15.0;  // wall time one variant's round aims at

    static RunSettings FromEnvironment();
};

// Variants of the same work, measured side by side in one process: every
// round runs each variant once, in an order that rotates from round to round,
// so that drift of the machine's speed falls on all of them alike. A figure is
// the median over the rounds of the ratio within each round.
class Comparison {
public:
    // run(iterations) does that many units of work (samples, calls) and
    // returns false when the work did not go as the figure assumes.
    using Work = std::function<bool(long iterations)>;

    // units names the work in the plural ("samples"), unit one piece of it.
    Comparison(std::string units, std::string unit) : m_units(std::move(units)), m_unit(std::move(unit)) {}

    // Brings the process into a variant's state (a registration, say) before
    // each of its rounds, outside the time measured.
    using Prepare = std::function<bool()>;

    // The first variant added is the one the iteration count is calibrated on.
    int Add(std::string name, Work run, Prepare prepare = nullptr);

    // Warms every variant up, calibrates, runs the rounds. False with a reason
    // when a variant reported failure.
    bool Run(const RunSettings& settings, std::string* why);

    // Median over rounds of time(a) / time(b).
    double Ratio(int a, int b) const;
    std::vector<double> RoundRatios(int a, int b) const;
    // Half width of a 95 % band around that median, as a share of it: from
    // the rounds' interquartile range, for a normal spread of the ratios.
    // An aim inside the band is not decided by this run.
    double RatioUncertainty(int a, int b) const;
    double MedianMs(int variant) const;
    long Iterations() const { return m_iterations; }
    int Rounds() const { return m_rounds; }
    const std::string& Name(int variant) const { return m_variants[static_cast<size_t>(variant)].name; }

    // "switcher 12.31 ms / direct 11.95 ms, 61 rounds of 20000 samples, ratio
    // +-0.4 %; +18.0 ns per sample"
    std::string Detail(int a, int b) const;
    Figure MakeFigure(const std::string& name, int a, int b, const Aim& aim) const;

private:
    struct Variant {
        std::string name;
        Work run;
        Prepare prepare;
        std::vector<double> roundMs;
    };

    bool TimeOnce(Variant& variant, long iterations, double* ms, std::string* why);
    long Calibrate(double roundMs, std::string* why);

    std::string m_units;
    std::string m_unit;
    std::vector<Variant> m_variants;
    long m_iterations = 0;
    int m_rounds = 0;
};

// The benches' work is a flat-out loop on the calling thread, so its wall
// time is its cost; QueryPerformanceCounter measures it finely. Thread CPU
// time would not do: under Wine it comes in 10 ms ticks, each reading is a
// server round trip, and it leaves out the server's share of the work.
double NowMs();

double Median(std::vector<double> values);
std::string Format(const char* format, ...);

}  // namespace qxbench
