#pragma once
// What every reading of the stream headers' languages must keep to, whether
// it scanned bytes or walked chunks.
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"

struct FoundLanguage {
    int32_t ordinal;
    uint16_t language;
};

// An AudioLanguageFound callback that gathers into a std::vector<FoundLanguage>.
inline void RecordLanguage(void* context, int32_t audioOrdinal, uint16_t language)
{
    static_cast<std::vector<FoundLanguage>*>(context)->push_back({audioOrdinal, language});
}

// Languages 0 are not reported; ordinals count up from 1 in file order. The
// default is the first reported header with the video's language, which is
// never 0, and no reported header before it has that language.
inline void CheckLanguages(const std::vector<FoundLanguage>& found, int32_t match)
{
    int32_t previous = 0;
    for (const FoundLanguage& f : found) {
        FUZZ_CHECK(f.language != 0);
        FUZZ_CHECK(f.ordinal > previous);
        previous = f.ordinal;
    }
    FUZZ_CHECK(match >= 0);
    if (match != 0) {
        size_t at = 0;
        while (at < found.size() && found[at].ordinal != match)
            ++at;
        FUZZ_CHECK(at < found.size());
        for (size_t k = 0; k < at; ++k)
            FUZZ_CHECK(found[k].language != found[at].language);
    }
}
