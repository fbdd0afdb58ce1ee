#include "ui/SettingsFileSave.h"
#include "catalogue/LanguageLookup.h"
#include "catalogue/SettingsFile.h"
#include "catalogue/parse/RiffChunk.h"
#include "filter/SwitcherFilter.h"
#include <cwchar>
#include <new>

namespace {

const WCHAR kQuestionStart[] = L"The audio track languages or the default audio track of\r\n";
const WCHAR kQuestionMiddle[] =
    L"\r\nhave been changed. Only AVI files can be tagged with them.\r\n\r\n"
    L"Do you want to keep them in the settings file\r\n";
const WCHAR kQuestionEnd[] = L" ?";
const WCHAR kFailureStart[] = L"The settings file\r\n";
const WCHAR kFailureMiddle[] = L"\r\ncould not be written: ";
const WCHAR kFailureEnd[] = L"\r\nThe track languages were not kept.";

// The parts one after another in a new array for delete[], or null.
WCHAR* Joined(const WCHAR* const* parts, int count)
{
    size_t chars = 1;
    for (int i = 0; i < count; i++)
        chars += wcslen(parts[i]);
    WCHAR* text = new (std::nothrow) WCHAR[chars];
    if (!text)
        return nullptr;
    text[0] = L'\0';
    for (int i = 0; i < count; i++)
        wcscat(text, parts[i]);
    return text;
}

bool UserWantsToKeep(const WCHAR* sourcePath, const WCHAR* settingsPath)
{
    const WCHAR* parts[] = {kQuestionStart, sourcePath, kQuestionMiddle, settingsPath, kQuestionEnd};
    WCHAR* question = Joined(parts, 5);
    if (!question)
        return false;
    bool yes = MessageBoxW(GetActiveWindow(), question, L"Question", MB_YESNO | MB_ICONQUESTION) == IDYES;
    delete[] question;
    return yes;
}

void ReportFailure(const WCHAR* settingsPath, DWORD error)
{
    WCHAR reason[256] = L"";
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason, 256,
                        nullptr))
        wsprintfW(reason, L"error %lu", static_cast<unsigned long>(error));
    // The system's text ends with a line break of its own.
    for (size_t end = wcslen(reason); end > 0 && (reason[end - 1] == L'\r' || reason[end - 1] == L'\n'); end--)
        reason[end - 1] = L'\0';
    const WCHAR* parts[] = {kFailureStart, settingsPath, kFailureMiddle, reason, kFailureEnd};
    WCHAR* text = Joined(parts, 5);
    if (text)
        MessageBoxW(GetActiveWindow(), text, L"Settings File", MB_OK | MB_ICONEXCLAMATION);
    delete[] text;
}

// A track without a language the system names is left alone: "0x3ff" would
// come back as its name, and a name the file gave it would be lost.
bool HasNamedLanguage(LCID lcid)
{
    char name[TEXT_CHARS];
    return lcid != 0 && LocaleText(lcid, LOCALE_SLANGUAGE, name, TEXT_CHARS) > 0;
}

// Track numbers are the control interface's indexes plus one, as the module
// reads them back.
bool WriteSettings(CSwitcherFilter* filter, const WCHAR* settingsPath)
{
    LCID lcid;
    for (LONG i = 0; filter->GetTrackLCID(i, &lcid) == S_OK; i++) {
        if (HasNamedLanguage(lcid) && !WriteTrackLanguageSetting(settingsPath, static_cast<int>(i + 1), lcid))
            return false;
    }
    LONG number = filter->Catalogue().StoredDefaultTrack();
    if (number >= 1 && filter->GetTrackLCID(number - 1, &lcid) == S_OK &&
        !WriteDefaultTrackSetting(settingsPath, number))
        return false;
    return true;
}

}  // namespace

bool EditorCanWrite(const WCHAR* sourcePath)
{
    if (!sourcePath || !sourcePath[0])
        return true;
    HANDLE file = CreateFileW(sourcePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    uint8_t start[riff::kFormHeaderBytes];
    DWORD got = 0;
    BOOL read = ReadFile(file, start, sizeof start, &got, nullptr);
    CloseHandle(file);
    if (!read)
        return true;
    return riff::IsAviForm(start, got);
}

void OfferToKeepInSettingsFile(CSwitcherFilter* filter, const WCHAR* sourcePath)
{
    WCHAR* settingsPath = SettingsPathOf(sourcePath);
    if (!settingsPath)
        return;
    if (UserWantsToKeep(sourcePath, settingsPath)) {
        bool written = WriteSettings(filter, settingsPath);
        DWORD error = GetLastError();
        // Out of the profile cache now, not when the process ends.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, settingsPath);
        if (!written)
            ReportFailure(settingsPath, error);
    }
    delete[] settingsPath;
}
