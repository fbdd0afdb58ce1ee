#include "catalogue/SettingsFile.h"
#include <cwchar>
#include <new>

namespace {

const WCHAR kSection[] = L"QXT";

// Where the file name's extension starts (its dot), or the path's end when the
// name has none.
size_t ExtensionStart(const WCHAR* path, size_t length)
{
    for (size_t i = length; i > 0; i--) {
        WCHAR c = path[i - 1];
        if (c == L'.')
            return i - 1;
        if (c == L'\\' || c == L'/' || c == L':')
            break;
    }
    return length;
}

}  // namespace

WCHAR* SettingsPathOf(const WCHAR* mediaPath)
{
    if (!mediaPath || !mediaPath[0])
        return nullptr;
    size_t stem = ExtensionStart(mediaPath, wcslen(mediaPath));
    const WCHAR extension[] = L".qxt";
    WCHAR* path = new (std::nothrow) WCHAR[stem + sizeof extension / sizeof extension[0]];
    if (!path)
        return nullptr;
    wmemcpy(path, mediaPath, stem);
    wcscpy(path + stem, extension);
    return path;
}

bool ReadTrackSetting(const WCHAR* mediaPath, int number, WCHAR* name, int nameChars)
{
    if (!name || nameChars <= 0)
        return false;
    name[0] = L'\0';
    WCHAR* path = SettingsPathOf(mediaPath);
    if (!path)
        return false;
    WCHAR key[32];
    wsprintfW(key, L"Audio_%d", number);
    // A default that no settings file holds tells a missing key from an
    // empty value, which is a setting too.
    const WCHAR missing[] = L"\x7f?";
    GetPrivateProfileStringW(kSection, key, missing, name, static_cast<DWORD>(nameChars), path);
    delete[] path;
    if (wcscmp(name, missing) == 0) {
        name[0] = L'\0';
        return false;
    }
    // A cut value may end on the first half of a surrogate pair.
    int length = lstrlenW(name);
    if (length == nameChars - 1 && length > 0 && IS_HIGH_SURROGATE(name[length - 1]))
        name[length - 1] = L'\0';
    return true;
}

LONG ReadDefaultTrackSetting(const WCHAR* mediaPath)
{
    WCHAR* path = SettingsPathOf(mediaPath);
    if (!path)
        return -1;
    LONG track = static_cast<INT>(GetPrivateProfileIntW(kSection, L"Audio_def", -1, path));
    delete[] path;
    return track;
}

bool WriteTrackLanguageSetting(const WCHAR* settingsPath, int number, LCID lcid)
{
    WCHAR key[32];
    WCHAR value[16];
    wsprintfW(key, L"Audio_%d", number);
    wsprintfW(value, L"0x%x", static_cast<unsigned>(lcid));
    return WritePrivateProfileStringW(kSection, key, value, settingsPath) != FALSE;
}

bool WriteDefaultTrackSetting(const WCHAR* settingsPath, LONG number)
{
    WCHAR value[16];
    wsprintfW(value, L"%ld", static_cast<long>(number));
    return WritePrivateProfileStringW(kSection, L"Audio_def", value, settingsPath) != FALSE;
}
