#include "catalogue/LanguageLookup.h"
#include "catalogue/parse/NumberText.h"

namespace {

const LCID kLastLanguage = 0x3FF;
const LCTYPE kNameKinds[] = {LOCALE_SNATIVELANGNAME, LOCALE_SENGLANGUAGE, LOCALE_SLANGUAGE};

char FoldAsciiCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the first 'count' characters agree, case folded for A to Z only:
// the names come in the system code page, whose other letters are left alone.
bool SamePrefix(const char* a, const char* b, int count)
{
    for (int i = 0; i < count; ++i) {
        if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i]))
            return false;
    }
    return true;
}

}  // namespace

LCID LanguageToLcid(const char* text)
{
    if (!text)
        return 0;
    uint32_t number = 0;
    if (ParseHexLcid(text, &number))
        return number;
    int length = lstrlenA(text);
    if (length == 0)
        return 0;

    char name[260];
    for (LCID id = 1; id <= kLastLanguage; ++id) {
        for (LCTYPE kind : kNameKinds) {
            int got = GetLocaleInfoA(id, kind, name, sizeof name);
            if (got < 2)
                continue;
            int nameLength = lstrlenA(name);
            if (SamePrefix(text, name, length < nameLength ? length : nameLength))
                return id;
        }
    }
    return kLastLanguage;
}
