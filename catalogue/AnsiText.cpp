#include "catalogue/AnsiText.h"
#include <cstring>

namespace {

// The longest prefix that converts into the buffer is found by shortening
// the source one unit at a time: a code page may need more than one byte per
// character, so the fit is not known in advance. Only over-long texts loop.
template <class Source, class Convert>
int ConvertCut(const Source* text, int length, int room, Convert convert)
{
    for (int take = length < room ? length : room; take > 0; --take) {
        int written = convert(text, take);
        if (written > 0)
            return written;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return 0;
    }
    return 0;
}

// The byte after the character that starts at text, in the system code
// page; text itself at the terminator. A lead byte without its trail byte
// counts alone, so a broken text still ends.
const char* NextAnsiChar(const char* text)
{
    if (*text == '\0')
        return text;
    const BYTE lead = static_cast<BYTE>(*text);
    if (GetACP() == CP_UTF8) {
        const char* next = text + 1;
        if (lead >= 0xC0)
            while ((static_cast<BYTE>(*next) & 0xC0) == 0x80)
                ++next;
        return next;
    }
    if (IsDBCSLeadByte(lead) && text[1] != '\0')
        return text + 2;
    return text + 1;
}

// The length in bytes of the longest beginning of text, at most room bytes,
// that ends on a whole character.
int WholeCharacters(const char* text, int room)
{
    const char* end = text;
    for (const char* next = NextAnsiChar(end); next != end && next - text <= room; next = NextAnsiChar(end))
        end = next;
    return static_cast<int>(end - text);
}

}  // namespace

int WideToAnsi(const WCHAR* text, char* buffer, int bufferChars)
{
    if (!buffer || bufferChars <= 0)
        return 0;
    int written = 0;
    if (text) {
        int room = bufferChars - 1;
        written = ConvertCut(text, lstrlenW(text), room, [&](const WCHAR* source, int take) {
            // Never end on the first half of a surrogate pair.
            if (take > 1 && take < lstrlenW(text) && IS_HIGH_SURROGATE(source[take - 1]))
                --take;
            return WideCharToMultiByte(CP_ACP, 0, source, take, buffer, room, nullptr, nullptr);
        });
    }
    buffer[written] = '\0';
    return written;
}

int AnsiToWide(const char* text, WCHAR* buffer, int bufferChars)
{
    if (!buffer || bufferChars <= 0)
        return 0;
    int written = 0;
    if (text) {
        int room = bufferChars - 1;
        // A double-byte character is not split: the cut falls before its lead byte.
        int length = lstrlenA(text);
        if (length > room)
            length = WholeCharacters(text, room);
        written = ConvertCut(text, length, room, [&](const char* source, int take) {
            return MultiByteToWideChar(CP_ACP, 0, source, take, buffer, room);
        });
    }
    buffer[written] = L'\0';
    return written;
}

int CopyAnsiText(char* buffer, const char* text, int bufferBytes)
{
    if (!buffer || bufferBytes <= 0)
        return 0;
    int length = text ? lstrlenA(text) : 0;
    if (length > bufferBytes - 1)
        length = WholeCharacters(text, bufferBytes - 1);
    if (length > 0)
        memmove(buffer, text, static_cast<size_t>(length));
    buffer[length] = '\0';
    return length;
}
