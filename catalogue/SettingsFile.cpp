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

void ReadTrackSetting(const WCHAR* mediaPath, int number, WCHAR* name, int nameChars)
{
    if (!name || nameChars <= 0)
        return;
    WCHAR fallback[32];
    wsprintfW(fallback, L"Audio Track %d", number);
    WCHAR* path = SettingsPathOf(mediaPath);
    if (!path) {
        lstrcpynW(name, fallback, nameChars);
        return;
    }
    WCHAR key[32];
    wsprintfW(key, L"Audio_%d", number);
    GetPrivateProfileStringW(kSection, key, fallback, name, static_cast<DWORD>(nameChars), path);
    delete[] path;
    // A cut value may end on the first half of a surrogate pair.
    int length = lstrlenW(name);
    if (length == nameChars - 1 && length > 0 && IS_HIGH_SURROGATE(name[length - 1]))
        name[length - 1] = L'\0';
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
