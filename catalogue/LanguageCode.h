#pragma once
#include <windows.h>
#include <cstddef>

// The LCID of a container's language code, from the system's locale data: a
// BCP 47 tag ("fr-CA") or an ISO 639-1 code ("fr") as a locale name, an ISO
// 639-2 code ("fra", or the bibliographic "fre") by the locales' three-letter
// names. A language without a country gives its default locale (0x40C for
// "fra"). 0 when the system knows no such language, for "und" and for text
// that is not a code.
LCID LanguageCodeToLcid(const char* code, size_t length);
