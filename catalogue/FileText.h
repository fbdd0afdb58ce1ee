#pragma once
#include <windows.h>
#include <oleauto.h>

// Text bytes from the file's own chunks ("strn", INFO) as a string: UTF-8
// when they are valid UTF-8, as today's muxers write, else the system ANSI
// code page. Null when memory runs out or the text is empty.
BSTR DecodeFileText(const BYTE* text, size_t length);

// The decoded text made fit for a track name, in place: control characters
// become blanks, blanks at either end go, and it is cut to maxChars (those of
// a name buffer), never inside a surrogate pair. Returns its new length.
UINT FitTrackName(BSTR text, UINT maxChars);
