// The module's language lookup and its ANSI text helpers, built into the test
// kit as well, so that tests call them directly and compare what the
// module's tracks got with them.
#include "catalogue/AnsiText.cpp"
#include "catalogue/LanguageLookup.cpp"
#include "catalogue/LanguageCode.cpp"
