#include "catalogue/AnsiText.h"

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
        if (length > room) {
            const char* end = text;
            for (const char* next = CharNextA(end); next != end && next - text <= room; next = CharNextA(end))
                end = next;
            length = static_cast<int>(end - text);
        }
        written = ConvertCut(text, length, room, [&](const char* source, int take) {
            return MultiByteToWideChar(CP_ACP, 0, source, take, buffer, room);
        });
    }
    buffer[written] = L'\0';
    return written;
}
