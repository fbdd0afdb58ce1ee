#include "catalogue/LanguageCode.h"

namespace {

const size_t kMaxCodeChars = 84;  // LOCALE_NAME_MAX_LENGTH less its terminator

// ISO 639-2 gives twenty languages a second, bibliographic code, which
// Matroska writers use ("ger", "fre") and the locale data does not know: each
// beside the terminology code that the locale data gives.
const char kBibliographicCodes[] =
    "alb sqi arm hye baq eus bur mya chi zho cze ces dut nld fre fra geo kat ger deu gre ell ice isl mac mkd "
    "mao mri may msa per fas rum ron slo slk tib bod wel cym";

struct ThreeLetterSearch {
    const WCHAR* code;
    WCHAR twoLetter[16];
    bool found;
};

BOOL CALLBACK MatchThreeLetterCode(LPWSTR localeName, DWORD, LPARAM param)
{
    ThreeLetterSearch* search = reinterpret_cast<ThreeLetterSearch*>(param);
    WCHAR three[16];
    if (GetLocaleInfoEx(localeName, LOCALE_SISO639LANGNAME2, three, 16) == 0 || lstrcmpiW(three, search->code) != 0)
        return TRUE;
    if (GetLocaleInfoEx(localeName, LOCALE_SISO639LANGNAME, search->twoLetter, 16) == 0)
        return TRUE;
    search->found = true;
    return FALSE;
}

LCID SpecificLocale(LCID lcid)
{
    if (lcid == 0 || lcid == LOCALE_CUSTOM_UNSPECIFIED || lcid == LOCALE_CUSTOM_DEFAULT ||
        lcid == LOCALE_CUSTOM_UI_DEFAULT)
        return 0;
    if (SUBLANGID(LANGIDFROMLCID(lcid)) == SUBLANG_NEUTRAL)
        lcid = ConvertDefaultLocale(lcid);
    return lcid;
}

LCID ByLocaleName(const WCHAR* name)
{
    return SpecificLocale(LocaleNameToLCID(name, 0));
}

LCID ByThreeLetterCode(const WCHAR* code)
{
    ThreeLetterSearch search = {code, {}, false};
    EnumSystemLocalesEx(MatchThreeLetterCode, LOCALE_WINDOWS, reinterpret_cast<LPARAM>(&search), nullptr);
    return search.found ? ByLocaleName(search.twoLetter) : 0;
}

// The terminology code for a bibliographic one, or null.
const char* TerminologyCode(const WCHAR* code)
{
    for (const char* pair = kBibliographicCodes; pair[0]; pair += pair[7] ? 8 : 7) {
        bool same = true;
        for (int i = 0; i < 3; ++i)
            same = same && static_cast<WCHAR>(pair[i]) == (code[i] | 0x20);
        if (same)
            return pair + 4;
    }
    return nullptr;
}

}  // namespace

LCID LanguageCodeToLcid(const char* code, size_t length)
{
    if (!code || length == 0 || length > kMaxCodeChars)
        return 0;
    WCHAR name[kMaxCodeChars + 1];
    size_t dash = length;
    for (size_t i = 0; i < length; ++i) {
        const char c = code[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-')
            return 0;
        if (c == '-' && dash == length)
            dash = i;
        name[i] = static_cast<WCHAR>(c);
    }
    name[length] = L'\0';

    if (dash == 3 || length == 3) {
        // An ISO 639-2 code, alone or leading a tag the system does not know whole.
        if (dash != length) {
            LCID whole = ByLocaleName(name);
            if (whole)
                return whole;
            name[3] = L'\0';
        }
        LCID lcid = ByThreeLetterCode(name);
        if (lcid)
            return lcid;
        const char* terminology = TerminologyCode(name);
        if (!terminology)
            return 0;
        for (int i = 0; i < 3; ++i)
            name[i] = static_cast<WCHAR>(terminology[i]);
        return ByThreeLetterCode(name);
    }
    LCID lcid = ByLocaleName(name);
    if (lcid || dash == length)
        return lcid;
    name[dash] = L'\0';
    return ByLocaleName(name);
}
