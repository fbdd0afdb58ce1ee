#include "catalogue/FileText.h"

namespace {

// Larger texts are cut: nothing a name or a tag shows needs more.
const size_t kMaxTextBytes = 1u << 20;

BSTR Decode(UINT codePage, DWORD flags, const BYTE* text, int length)
{
    const char* bytes = reinterpret_cast<const char*>(text);
    int chars = MultiByteToWideChar(codePage, flags, bytes, length, nullptr, 0);
    if (chars <= 0)
        return nullptr;
    BSTR decoded = SysAllocStringLen(nullptr, static_cast<UINT>(chars));
    if (!decoded)
        return nullptr;
    if (MultiByteToWideChar(codePage, flags, bytes, length, decoded, chars) != chars) {
        SysFreeString(decoded);
        return nullptr;
    }
    return decoded;
}

bool IsControl(WCHAR c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

BSTR DecodeFileText(const BYTE* text, size_t length)
{
    if (!text || length == 0)
        return nullptr;
    int bytes = static_cast<int>(length < kMaxTextBytes ? length : kMaxTextBytes);
    BSTR decoded = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, text, bytes);
    return decoded ? decoded : Decode(CP_ACP, 0, text, bytes);
}

UINT FitTrackName(BSTR text, UINT maxChars)
{
    if (!text)
        return 0;
    UINT length = SysStringLen(text);
    for (UINT i = 0; i < length; ++i)
        if (IsControl(text[i]))
            text[i] = L' ';
    UINT begin = 0;
    while (begin < length && text[begin] == L' ')
        ++begin;
    while (length > begin && text[length - 1] == L' ')
        --length;
    length -= begin;
    if (length > maxChars) {
        length = maxChars;
        if (length > 0 && IS_HIGH_SURROGATE(text[begin + length - 1]))
            --length;
    }
    MoveMemory(text, text + begin, length * sizeof(WCHAR));
    text[length] = L'\0';
    return length;
}
