#include "catalogue/LanguageLookup.h"
#include "catalogue/AnsiText.h"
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

// A language name in the system code page. A name that the code page cannot
// hold whole is no name at all here: its question marks would match any text
// that could not be held either.
bool GetLanguageName(LCID id, LCTYPE kind, char* name, int size)
{
    bool whole = false;
    return LocaleText(id, kind, name, size, &whole) > 0 && whole;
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
            if (!GetLanguageName(id, kind, name, sizeof name))
                continue;
            int nameLength = lstrlenA(name);
            if (SamePrefix(text, name, length < nameLength ? length : nameLength))
                return id;
        }
    }
    return kLastLanguage;
}

int LocaleText(LCID lcid, LCTYPE type, char* text, int bufferBytes, bool* whole)
{
    if (whole)
        *whole = false;
    if (!text || bufferBytes <= 0)
        return 0;
    text[0] = '\0';
    // The wide text, converted here: the ANSI call would convert with the
    // language's own code page, which need not be the system's.
    WCHAR wide[260];
    if (GetLocaleInfoW(lcid, type & ~LOCALE_USE_CP_ACP, wide, 260) < 2)
        return 0;
    // Room for three bytes per character (UTF-8), so that only the buffer cuts.
    char ansi[3 * 260];
    BOOL lossy = FALSE;
    BOOL* lossyFlag = GetACP() == CP_UTF8 ? nullptr : &lossy;  // UTF-8 holds everything and takes no flag
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi, nullptr, lossyFlag) < 2)
        return 0;
    int length = CopyAnsiText(text, ansi, bufferBytes);
    if (whole)
        *whole = !lossy && ansi[length] == '\0';
    return length;
}
