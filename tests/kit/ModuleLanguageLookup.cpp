// The module's language lookup, built into the test kit as well, so that
// tests call it directly and compare what the module's tracks got with it.
#include "catalogue/LanguageLookup.cpp"
