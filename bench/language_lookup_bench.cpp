// What LanguageToLcid costs for a text that names no language, the case
// that walks every identifier: against one GetLocaleInfoA call, against the
// "0x" form, which returns at once, and against the bare walk of the 1023 × 3
// names with GetLocaleInfoA that the lookup's comparisons stand on.
#include "bench/BenchKit.h"
#include "catalogue/LanguageLookup.h"

using namespace qxbench;

namespace {

// One no-match lookup asks this many names.
const long kNamesPerLookup = 1023 * 3;
const LCTYPE kNameKinds[] = {LOCALE_SNATIVELANGNAME, LOCALE_SENGLANGUAGE, LOCALE_SLANGUAGE};

// Read again on every call, so that the compiler cannot fold the work away.
const char* volatile g_noMatch = "Zzzz";
const char* volatile g_hexForm = "0x409";
volatile LCID g_sink = 0;

bool NoMatchLookups(long count)
{
    for (long i = 0; i < count; i++)
        g_sink = LanguageToLcid(g_noMatch);
    return g_sink == 0x3FF;
}

bool NameWalks(long count)
{
    char name[260];
    int found = 0;
    for (long i = 0; i < count; i++) {
        for (LCID id = 1; id <= 0x3FF; ++id) {
            for (LCTYPE kind : kNameKinds)
                found += GetLocaleInfoA(id, kind, name, sizeof name) >= 2 ? 1 : 0;
        }
    }
    g_sink = static_cast<LCID>(found);
    return found > 0;
}

// The references do kNamesPerLookup of their unit per iteration, so that
// every variant's round takes about as long; the figures scale back.
bool SingleCalls(long count)
{
    char name[260];
    int found = 0;
    for (long i = 0; i < count * kNamesPerLookup; i++)
        found += GetLocaleInfoA(0x409, LOCALE_SLANGUAGE, name, sizeof name) >= 2 ? 1 : 0;
    g_sink = static_cast<LCID>(found);
    return found > 0;
}

bool HexLookups(long count)
{
    for (long i = 0; i < count * kNamesPerLookup; i++)
        g_sink = LanguageToLcid(g_hexForm);
    return g_sink == 0x409;
}

Figure Scaled(const Comparison& cmp, const std::string& name, int a, int b, const char* unit)
{
    Figure figure;
    figure.name = name;
    figure.ratio = cmp.Ratio(a, b) * kNamesPerLookup;
    figure.aim = Aim::Report();
    double perLookupUs = cmp.MedianMs(a) * 1000.0 / static_cast<double>(cmp.Iterations());
    double perUnitNs = cmp.MedianMs(b) * 1e6 / static_cast<double>(cmp.Iterations() * kNamesPerLookup);
    figure.detail = Format("no-match lookup %.1f us, %s %.1f ns; %d rounds of %ld lookups, ratio +-%.1f %%",
                           perLookupUs, unit, perUnitNs, cmp.Rounds(), cmp.Iterations(),
                           cmp.RatioUncertainty(a, b) * 100.0);
    return figure;
}

}  // namespace

int main()
{
    RunSettings settings = RunSettings::FromEnvironment();
    Comparison cmp("lookups", "lookup");
    int noMatch = cmp.Add("no-match lookup", NoMatchLookups);
    int walk = cmp.Add("walk of 3069 names", NameWalks);
    int single = cmp.Add("3069 single calls", SingleCalls);
    int hex = cmp.Add("3069 0x-form lookups", HexLookups);
    std::string why;
    if (!cmp.Run(settings, &why)) {
        PrintFigure(FailedFigure("LanguageToLcid no match vs one GetLocaleInfoA call", Aim::Report(), why));
        return 1;
    }
    PrintFigure(Scaled(cmp, "LanguageToLcid no match vs one GetLocaleInfoA call", noMatch, single,
                       "one GetLocaleInfoA"));
    PrintFigure(Scaled(cmp, "LanguageToLcid no match vs the 0x form", noMatch, hex, "one 0x-form lookup"));
    // The lookup reads each name wide and converts it, to tell names the code
    // page cannot hold: what that costs over plain GetLocaleInfoA calls.
    PrintFigure(cmp.MakeFigure("LanguageToLcid no match vs a GetLocaleInfoA walk of its names", noMatch, walk,
                               Aim::AtMost(2.0)));
    return 0;
}
