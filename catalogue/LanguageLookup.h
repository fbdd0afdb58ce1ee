#pragma once
#include <windows.h>

// The LCID a track-language text stands for. "0x" and hexadecimal digits give
// that number (all bits set when it does not fit, 0 without digits). Any other
// text is compared, ignoring the case of A to Z, with the native, English and
// display names of the primary languages 1 to 1023; the lowest identifier one
// of whose names begins the text, or begins with it, wins. An empty or null
// text gives 0, a text that matches no language 0x3FF. No state, no lock.
LCID LanguageToLcid(const char* text);

// A text of the locale API (a language name, for instance) in the system ANSI
// code page, whatever the language's own code page is: every name the module
// shows and every name it compares comes in this one code page, so that the
// lookup of a shown name gives its language back. Cut after a whole character
// to fit the buffer. *whole, when asked for, tells whether the code page held
// every character. Return: bytes written without the terminator, 0 when the
// system has no such text.
int LocaleText(LCID lcid, LCTYPE type, char* text, int bufferBytes, bool* whole = nullptr);
