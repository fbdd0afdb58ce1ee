#include "catalogue/TrackCatalogue.h"
#include "filter/SwitcherFilter.h"
#include "catalogue/FileText.h"
#include "catalogue/LanguageCode.h"

// The names that the file's audio stream headers carry ("strn"), kept by the
// header's ordinal for the tracks that neither a tag nor the settings file
// names. A record's name is the ordinal in decimal, its value the name.

void CTrackCatalogue::KeepStreamName(int audioOrdinal, const BYTE* text, size_t length)
{
    BSTR name = DecodeFileText(text, length);
    UINT chars = FitTrackName(name, TEXT_CHARS - 1);
    if (chars > 0) {
        WCHAR ordinal[16];
        wsprintfW(ordinal, L"%d", audioOrdinal);
        CInfoTag* record = CInfoTag::Create(ordinal, lstrlenW(ordinal), name, chars);
        if (record && !m_StreamNames.AddTail(record))
            delete record;
    }
    SysFreeString(name);
}

void CTrackCatalogue::KeepAudioStream(const AudioStreamFacts& facts, bool withNameAndLanguage)
{
    if (!m_AudioStreams.Add(facts) || !withNameAndLanguage)
        return;
    const int number = m_AudioStreams.Count();
    if (facts.name && facts.nameLength > 0)
        KeepStreamName(number, facts.name, facts.nameLength);
    if (facts.language && facts.languageLength > 0)
        m_AudioStreams.SetLanguage(number, LanguageCodeToLcid(facts.language, facts.languageLength));
}

bool CTrackCatalogue::StreamNameOfTrack(int number, WCHAR* wideName)
{
    WCHAR ordinal[16];
    wsprintfW(ordinal, L"%d", number);
    for (CInfoTag* record : m_StreamNames) {
        if (lstrcmpW(record->bstrName, ordinal) == 0) {
            lstrcpynW(wideName, record->bstrValue, TEXT_CHARS);
            return true;
        }
    }
    return false;
}
