#include "filter/SwitcherFilter.h"
#include "filter/SwitcherInputPin.h"
#include "catalogue/AnsiText.h"
#include "catalogue/LanguageLookup.h"
#include "catalogue/parse/NumberText.h"
#include <cwchar>

namespace {

const char kSettingsSection[] = "QXT";

// "0x407" becomes the language's display name with a capital first letter.
// Without a display name the "0x" text stays. So does "0x0": LCID 0 means no
// language, though the system would name the user's language for it.
void ShowLanguageName(LCID lcid, char* name)
{
    if (lcid == 0)
        return;
    char display[TEXT_CHARS];
    if (GetLocaleInfoA(lcid, LOCALE_SLANGUAGE, display, TEXT_CHARS) <= 0 || display[0] == '\0')
        return;
    lstrcpynA(name, display, TEXT_CHARS);
    if (IsCharLowerA(name[0]))
        CharUpperBuffA(name, 1);
}

// The track's key in the settings file into name; false when the file has no
// such key. An empty value is a setting too, told from a missing key by
// reading once more with another default.
bool ReadTrackSetting(const char* settingsPath, int number, char* name)
{
    char key[32];
    wsprintfA(key, "Audio_%d", number);
    GetPrivateProfileStringA(kSettingsSection, key, "", name, TEXT_CHARS, settingsPath);
    if (name[0] != '\0')
        return true;
    GetPrivateProfileStringA(kSettingsSection, key, "?", name, TEXT_CHARS, settingsPath);
    bool present = !(name[0] == '?' && name[1] == '\0');
    name[0] = '\0';
    return present;
}

}  // namespace

LCID CSwitcherFilter::NameTrack(int trackIndex, char* name, WCHAR* wideName)
{
    const int number = trackIndex + 1;
    wsprintfW(wideName, L"INFO/IAS%d", number);
    if (FindInfoTag(wideName, nullptr) == S_OK) {
        WideToAnsi(wideName, name, TEXT_CHARS);
    } else if (m_szSourcePath[0] != '\0' && ReadTrackSetting(m_szSettingsPath, number, name)) {
        AnsiToWide(name, wideName, TEXT_CHARS);
    } else if (StreamNameOfTrack(number, wideName)) {
        WideToAnsi(wideName, name, TEXT_CHARS);
    } else {
        wsprintfA(name, "Audio Track %d", number);
        AnsiToWide(name, wideName, TEXT_CHARS);
    }

    LCID lcid = LanguageToLcid(name);
    if (name[0] == '0' && name[1] == 'x') {
        ShowLanguageName(lcid, name);
        AnsiToWide(name, wideName, TEXT_CHARS);
    }
    return lcid;
}

LONG CSwitcherFilter::GetDefaultTrackNumber()
{
    LONG stored = m_iDefaultTrack;
    if (stored >= 0)
        return stored;

    LONG track = -1;
    WCHAR tag[TEXT_CHARS] = L"INFO/ICAS";
    if (FindInfoTag(tag, nullptr) == S_OK)
        track = ParseDecimal(tag);  // the settings are not read, whatever the tag says
    else if (m_szSettingsPath[0] != '\0')
        track = static_cast<INT>(GetPrivateProfileIntA(kSettingsSection, "Audio_def", -1, m_szSettingsPath));
    if (track > 0) {
        m_iDefaultTrack = track;
        return track;
    }

    // A track in the user's language, by full locale first, then by primary
    // language alone, which is what language names give. Not stored, and
    // neither is the first track when nothing matches: inputs connect one at
    // a time, and a track in the user's language may come later.
    const LCID user = ConvertDefaultLocale(LOCALE_USER_DEFAULT);
    const LCID wanted[] = {user, static_cast<LCID>(user & 0x3FF)};
    for (LCID lcid : wanted) {
        for (int i = 0; i < m_nExtraInputs; ++i) {
            CSwitcherInputPin* pin = i == 0 ? m_pFirstInput : GetExtraInput(i - 1);
            if (pin && pin->m_lcid == lcid)
                return i + 1;
        }
    }
    return 1;
}
