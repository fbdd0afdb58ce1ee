#include "catalogue/TrackCatalogue.h"
#include "filter/SwitcherFilter.h"
#include "filter/SwitcherInputPin.h"
#include "catalogue/AnsiText.h"
#include "catalogue/LanguageLookup.h"
#include "catalogue/SettingsFile.h"
#include "catalogue/parse/NumberText.h"
#include <cwchar>

namespace {

// "0x407" becomes the language's display name with a capital first letter.
// Without a display name the "0x" text stays. So does "0x0": LCID 0 means no
// language, though the system would name the user's language for it.
void ShowLanguageName(LCID lcid, char* name)
{
    if (lcid == 0)
        return;
    // In the system code page, as the language lookup reads the names, so
    // that the name shown gives its language back.
    char display[TEXT_CHARS];
    if (LocaleText(lcid, LOCALE_SLANGUAGE, display, TEXT_CHARS) == 0)
        return;
    CopyAnsiText(name, display, TEXT_CHARS);
    if (IsCharLowerA(name[0]))
        CharUpperBuffA(name, 1);
}

}  // namespace

LCID CTrackCatalogue::NameTrack(int trackIndex, char* name, WCHAR* wideName)
{
    const int number = trackIndex + 1;
    LCID streamLanguage = 0;
    wsprintfW(wideName, L"INFO/IAS%d", number);
    if (FindInfoTag(wideName, nullptr) == S_OK) {
        WideToAnsi(wideName, name, TEXT_CHARS);
    } else if (SourceKnown() && ReadTrackSetting(m_pwszSourcePath, number, wideName, TEXT_CHARS)) {
        // By the wide path: the ANSI one may not name the file at all.
        WideToAnsi(wideName, name, TEXT_CHARS);
    } else if (StreamNameOfTrack(number, wideName)) {
        WideToAnsi(wideName, name, TEXT_CHARS);
        streamLanguage = m_AudioStreams.Language(number);
    } else if ((streamLanguage = m_AudioStreams.Language(number)) != 0) {
        // Unnamed, but in a language the file gives: called after it, as an AVI stream's language is.
        wsprintfA(name, "0x%x", static_cast<unsigned>(streamLanguage));
    } else {
        wsprintfA(name, "Audio Track %d", number);
        AnsiToWide(name, wideName, TEXT_CHARS);
    }

    LCID lcid = LanguageToLcid(name);
    if (name[0] == '0' && name[1] == 'x') {
        ShowLanguageName(lcid, name);
        AnsiToWide(name, wideName, TEXT_CHARS);
    }
    // A stream's own name says nothing of its language; the file's code does.
    return streamLanguage ? streamLanguage : lcid;
}

LONG CTrackCatalogue::GetDefaultTrackNumber()
{
    LONG stored = m_iDefaultTrack;
    if (stored >= 0)
        return stored;

    LONG track = -1;
    WCHAR tag[TEXT_CHARS] = L"INFO/ICAS";
    if (FindInfoTag(tag, nullptr) == S_OK)
        track = ParseDecimal(tag);  // the settings are not read, whatever the tag says
    else if (SourceKnown())
        track = ReadDefaultTrackSetting(m_pwszSourcePath);
    // Then the stream that the file's own flags make the default (Matroska's
    // FlagForced and FlagDefault, MP4's enabled track of a group).
    if (track <= 0)
        track = m_AudioStreams.FlaggedDefault();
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
        for (int i = 0; i < m_pFilter->ExtraInputCount(); ++i) {
            CSwitcherInputPin* pin = m_pFilter->InputOfTrack(i);
            if (pin && pin->m_lcid == lcid)
                return i + 1;
        }
    }
    return 1;
}
