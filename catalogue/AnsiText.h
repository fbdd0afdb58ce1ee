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

// Copies ANSI text into a buffer of bufferBytes, terminated; text too long
// for it is cut after the last whole character of the system code page that
// fits, never between the bytes of a double-byte (or UTF-8) character. Null
// text copies as empty. Return: bytes written, without the terminator.
int CopyAnsiText(char* buffer, const char* text, int bufferBytes);
