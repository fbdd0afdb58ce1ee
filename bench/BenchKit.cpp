#include "bench/BenchKit.h"
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace qxbench {

namespace {

double Quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    double position = q * static_cast<double>(values.size() - 1);
    size_t low = static_cast<size_t>(position);
    size_t high = std::min(low + 1, values.size() - 1);
    double fraction = position - static_cast<double>(low);
    return values[low] + (values[high] - values[low]) * fraction;
}

long EnvironmentNumber(const char* name, long fallback)
{
    char text[32];
    DWORD length = GetEnvironmentVariableA(name, text, sizeof(text));
    if (length == 0 || length >= sizeof(text))
        return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return (end && *end == '\0' && value > 0) ? value : fallback;
}

}  // namespace

bool Aim::Met(double ratio) const
{
    switch (kind) {
    case AimKind::AtMost:
        return ratio <= value;
    case AimKind::Below:
        return ratio < value;
    case AimKind::None:
        break;
    }
    return true;
}

std::string Aim::Text() const
{
    switch (kind) {
    case AimKind::AtMost:
        return Format("<= %.2f", value);
    case AimKind::Below:
        return Format("< %.2f", value);
    case AimKind::None:
        break;
    }
    return "-";
}

std::string Figure::Verdict() const
{
    if (!measured)
        return "FAILED";
    if (aim.kind == AimKind::None)
        return "INFO";
    if (aim.Met(ratio))
        return "PASS";
    return aim.Met(ratio * (1.0 - uncertainty)) ? "UNDECIDED" : "ABOVE";
}

void PrintFigure(const Figure& figure)
{
    std::string ratio = figure.measured ? Format("%.3f", figure.ratio) : "-";
    std::printf("%s | %s | %s | %s | %s\n", figure.name.c_str(), ratio.c_str(), figure.aim.Text().c_str(),
                figure.Verdict().c_str(), figure.detail.c_str());
    std::fflush(stdout);
}

Figure FailedFigure(const std::string& name, const Aim& aim, const std::string& why)
{
    Figure figure;
    figure.name = name;
    figure.aim = aim;
    figure.detail = why;
    figure.measured = false;
    return figure;
}

RunSettings RunSettings::FromEnvironment()
{
    RunSettings settings;
    settings.rounds = static_cast<int>(EnvironmentNumber("QX_BENCH_ROUNDS", settings.rounds));
    settings.roundMs = static_cast<double>(EnvironmentNumber("QX_BENCH_ROUND_MS", static_cast<long>(settings.roundMs)));
    return settings;
}

int Comparison::Add(std::string name, Work run, Prepare prepare)
{
    Variant variant;
    variant.name = std::move(name);
    variant.run = std::move(run);
    variant.prepare = std::move(prepare);
    m_variants.push_back(std::move(variant));
    return static_cast<int>(m_variants.size() - 1);
}

bool Comparison::TimeOnce(Variant& variant, long iterations, double* ms, std::string* why)
{
    if (variant.prepare && !variant.prepare()) {
        if (why)
            *why = variant.name + ": could not be prepared";
        return false;
    }
    double before = NowMs();
    bool ok = variant.run(iterations);
    double after = NowMs();
    if (!ok) {
        if (why)
            *why = variant.name + ": the work did not go as measured (see its check)";
        return false;
    }
    *ms = after - before;
    return true;
}

long Comparison::Calibrate(double roundMs, std::string* why)
{
    // Doubling on the first variant until one call takes a tenth of a round,
    // then scaled up: a round stays well above the timer's resolution. Work
    // slower than a round gets one iteration per round.
    long iterations = 1;
    double ms = 0.0;
    for (;;) {
        if (!TimeOnce(m_variants.front(), iterations, &ms, why))
            return 0;
        if (ms >= roundMs / 10.0 || iterations >= (1L << 26))
            break;
        iterations *= 2;
    }
    // One stall of the machine in that single call would shrink every round:
    // the count is scaled again from the median of three calls of its size.
    for (int pass = 0; pass < 2; pass++) {
        double scaled = static_cast<double>(iterations) * roundMs / std::max(ms, 0.001);
        iterations = std::max(1L, static_cast<long>(std::min(scaled, static_cast<double>(1L << 28))));
        if (pass == 1)
            break;
        std::vector<double> times;
        for (int i = 0; i < 3; i++) {
            if (!TimeOnce(m_variants.front(), iterations, &ms, why))
                return 0;
            times.push_back(ms);
        }
        ms = Median(times);
    }
    return iterations;
}

bool Comparison::Run(const RunSettings& settings, std::string* why)
{
    if (m_variants.empty()) {
        if (why)
            *why = "no variants";
        return false;
    }
    double ms = 0.0;
    // Warm-up: first calls fault pages in and fill caches; quick work gets
    // a few more.
    for (Variant& variant : m_variants) {
        if (!TimeOnce(variant, 1, &ms, why))
            return false;
        if (ms * 64 < settings.roundMs && !TimeOnce(variant, 64, &ms, why))
            return false;
    }
    m_iterations = Calibrate(settings.roundMs, why);
    if (m_iterations == 0)
        return false;

    m_rounds = std::max(1, settings.rounds);
    size_t count = m_variants.size();
    for (Variant& variant : m_variants)
        variant.roundMs.assign(static_cast<size_t>(m_rounds), 0.0);
    for (int round = 0; round < m_rounds; round++) {
        for (size_t k = 0; k < count; k++) {
            // A B C, B C A, C A B, ...: no variant always goes first.
            Variant& variant = m_variants[(k + static_cast<size_t>(round)) % count];
            if (!TimeOnce(variant, m_iterations, &ms, why))
                return false;
            variant.roundMs[static_cast<size_t>(round)] = ms;
        }
    }
    return true;
}

std::vector<double> Comparison::RoundRatios(int a, int b) const
{
    const Variant& va = m_variants[static_cast<size_t>(a)];
    const Variant& vb = m_variants[static_cast<size_t>(b)];
    std::vector<double> ratios;
    for (size_t i = 0; i < va.roundMs.size(); i++)
        ratios.push_back(va.roundMs[i] / std::max(vb.roundMs[i], 1e-6));
    return ratios;
}

double Comparison::Ratio(int a, int b) const
{
    return Median(RoundRatios(a, b));
}

double Comparison::RatioUncertainty(int a, int b) const
{
    std::vector<double> ratios = RoundRatios(a, b);
    double median = Median(ratios);
    if (ratios.size() < 2 || median <= 0)
        return 0.0;
    // sigma from the IQR, standard error of a median 1.2533 sigma / sqrt(n).
    double sigma = (Quantile(ratios, 0.75) - Quantile(ratios, 0.25)) / 1.349;
    double error = 1.2533 * sigma / std::sqrt(static_cast<double>(ratios.size()));
    return 1.96 * error / median;
}

double Comparison::MedianMs(int variant) const
{
    return Median(m_variants[static_cast<size_t>(variant)].roundMs);
}

std::string Comparison::Detail(int a, int b) const
{
    double ma = MedianMs(a), mb = MedianMs(b);
    // From the paired ratio, so that it agrees with the figure.
    double extraNs = (Ratio(a, b) - 1.0) * mb * 1e6 / static_cast<double>(std::max(m_iterations, 1L));
    std::string extra = std::fabs(extraNs) < 1e4   ? Format("%+.1f ns", extraNs)
                        : std::fabs(extraNs) < 1e7 ? Format("%+.1f us", extraNs / 1e3)
                                                   : Format("%+.1f ms", extraNs / 1e6);
    return Format("%s %.2f ms / %s %.2f ms, %d rounds of %ld %s, ratio +-%.1f %%; %s per %s", Name(a).c_str(), ma,
                  Name(b).c_str(), mb, m_rounds, m_iterations, m_units.c_str(), RatioUncertainty(a, b) * 100.0,
                  extra.c_str(), m_unit.c_str());
}

Figure Comparison::MakeFigure(const std::string& name, int a, int b, const Aim& aim) const
{
    Figure figure;
    figure.name = name;
    figure.ratio = Ratio(a, b);
    figure.aim = aim;
    figure.detail = Detail(a, b);
    figure.uncertainty = RatioUncertainty(a, b);
    return figure;
}

double NowMs()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

double Median(std::vector<double> values)
{
    return Quantile(std::move(values), 0.5);
}

std::string Format(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length < 0)
        return {};
    return std::string(buffer, static_cast<size_t>(std::min<int>(length, sizeof(buffer) - 1)));
}

}  // namespace qxbench
