#pragma once
#include <windows.h>

// Conversions between wide text and the system ANSI code page (CP_ACP) into
// fixed buffers. The result always fits and is always terminated: text too
// long for the buffer is cut at a character boundary, a failed conversion
// leaves an empty string. Characters the code page lacks become its default
// character. Null text converts to an empty string. Return: characters
// written, without the terminator.
int WideToAnsi(const WCHAR* text, char* buffer, int bufferChars);
int AnsiToWide(const char* text, WCHAR* buffer, int bufferChars);
