#pragma once
#include "catalogue/InfoTag.h"
#include "catalogue/parse/AudioStreamTable.h"
#include "platform/CritSec.h"
#include "platform/GenericList.h"

class CSwitcherFilter;
class CSwitcherInputPin;

constexpr int MAX_EXTRA_INPUTS = 1000;
constexpr int TEXT_CHARS = 260;  // ANSI and wide text buffers: 259 characters and the terminator

// What the switcher knows of its tracks and of the file behind them: the
// source file and its headers, found at graph building; the file's tags and
// stream names; the file's audio streams and the inputs identified with
// them, in track order; each track's name and language, and the default
// track. It owns its state and its lock, the tag lock (see the lock order
// in filter/SwitcherFilter.h). It runs when pins are asked for and inputs
// connect, never inside Stop, Pause or Run.
class CTrackCatalogue {
public:
    explicit CTrackCatalogue(CSwitcherFilter* filter) : m_pFilter(filter) {}
    ~CTrackCatalogue();
    CTrackCatalogue(const CTrackCatalogue&) = delete;
    CTrackCatalogue& operator=(const CTrackCatalogue&) = delete;

    // ---- the source file (catalogue/SourceDiscovery.cpp) ----

    // Finds the graph's file source, keeps its path and reads its headers:
    // languages, stream names, the audio stream table, the file's INFO list.
    bool DiscoverSource();
    // Set while discovery asks the graph for its filters, which may ask for pins.
    bool InDiscovery() const { return m_bInDiscovery; }
    // Non-empty once discovery has found the file source.
    bool SourceKnown() const { return m_szSourcePath[0] != '\0'; }
    // The wide path, stored before the ANSI one: non-null once SourceKnown.
    LPCWSTR SourcePath() const { return m_pwszSourcePath; }

    // ---- the tags (catalogue/InfoTags.cpp) ----

    // The graph's published tags, or, where none publishes any, the file's own.
    void LoadInfoTags();
    HRESULT FindInfoTag(WCHAR* name, BSTR* value);
    CInfoTag* InfoTagAt(int position);
    // An INFO chunk of the file, kept for LoadInfoTags.
    void KeepFileInfo(const WCHAR* name, UINT nameLength, const BYTE* text, size_t length);
    // The one way into the tag list: appended under the tag lock.
    void AppendInfoTag(const OLECHAR* name, UINT nameLength, const OLECHAR* value, UINT valueLength);
    const CCritSec& TagLock() const { return m_csTags; }

    // ---- the file's audio streams and their names (catalogue/StreamNames.cpp) ----

    void KeepStreamName(int audioOrdinal, const BYTE* text, size_t length);
    // A stream of the file, in file order; Matroska's and MP4's with their
    // names and language codes, AVI's names and languages come apart.
    void KeepAudioStream(const AudioStreamFacts& facts, bool withNameAndLanguage);
    bool StreamNameOfTrack(int number, WCHAR* wideName);

    // ---- track identity (catalogue/TrackIdentity.cpp) ----

    // An input learns at its connection which of the file's audio streams
    // feeds it, and takes that stream's number, name and language; it lets
    // the number go when it disconnects, but keeps its place until another
    // input claims the number or the pin is deleted.
    void IdentifyTrack(CSwitcherInputPin* pin, IPin* upstream);
    void LetTrackGo(CSwitcherInputPin* pin);
    void ForgetTrack(CSwitcherInputPin* pin);
    // The identified inputs in order of number.
    int TracksInOrder() const { return m_nTracksInOrder; }
    CSwitcherInputPin* TrackInOrder(int i) const { return m_apTrackOrder[i]; }

    // ---- names and the default track (catalogue/TrackNaming.cpp) ----

    LCID NameTrack(int trackIndex, char* name, WCHAR* wideName);
    LONG GetDefaultTrackNumber();
    // As stored: -1 while not determined.
    LONG StoredDefaultTrack() const { return m_iDefaultTrack; }
    void StoreDefaultTrack(LONG number)
    {
        m_iDefaultTrack = number;
        m_bTracksChanged = TRUE;
    }
    // A name, a language or the default track changed since the filter was made.
    bool TracksChanged() const { return m_bTracksChanged != FALSE; }
    void MarkTracksChanged() { m_bTracksChanged = TRUE; }

    // ---- the stream-selection entries as last counted ----

    LONG ReportedStreams() const { return m_nReportedStreams; }
    void SetReportedStreams(LONG count) { m_nReportedStreams = count; }

private:
    bool StoreSourcePath(LPOLESTR path);

    CSwitcherFilter* m_pFilter;
    LONG m_iDefaultTrack = -1;
    BOOL m_bTracksChanged = FALSE;
    BOOL m_bInDiscovery = FALSE;
    char m_szSourcePath[TEXT_CHARS] = "";
    WCHAR* m_pwszSourcePath = nullptr;
    LONG m_nReportedStreams = 0;
    CGenericList<CInfoTag> m_InfoTags;
    // Read from the file during discovery: the audio stream headers' names by
    // ordinal, and the file's own INFO tags, which LoadInfoTags appends when
    // no filter of the graph publishes tags.
    CGenericList<CInfoTag> m_StreamNames;
    CGenericList<CInfoTag> m_FileInfoTags;
    // The file's audio streams, which inputs claim when they connect, and the
    // identified inputs in track order.
    AudioStreamTable m_AudioStreams;
    CSwitcherInputPin* m_apTrackOrder[MAX_EXTRA_INPUTS + 1] = {};
    int m_nTracksInOrder = 0;
    // The tag lock: see the lock order.
    CCritSec m_csTags;
};
