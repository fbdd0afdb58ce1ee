#include "catalogue/SettingsFile.h"
#include <cwchar>
#include <new>

namespace {

const WCHAR kSection[] = L"QXT";

// The settings path in a new array for delete[], or null without a media
// path of at least three characters.
WCHAR* SettingsPathOf(const WCHAR* mediaPath)
{
    if (!mediaPath)
        return nullptr;
    size_t length = wcslen(mediaPath);
    if (length < 3)
        return nullptr;
    WCHAR* path = new (std::nothrow) WCHAR[length + 1];
    if (!path)
        return nullptr;
    wmemcpy(path, mediaPath, length - 3);
    wmemcpy(path + length - 3, L"qxt", 4);
    return path;
}

}  // namespace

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
