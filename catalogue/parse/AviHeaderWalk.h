#pragma once
// The header chunks of an AVI file read by its chunk structure, wherever they
// lie: RIFF "AVI " -> LIST "hdrl" -> every LIST "strl" -> "strh", "strn"; and
// the file's LIST "INFO", inside "hdrl" or at the top level of the RIFF.
// Portable: the file is seen only through AviByteSource, whose length bounds
// every read. The top level is read one chunk header at a time, the header
// list in one read into one buffer, the INFO list likewise; nothing is read
// or allocated for a chunk that is skipped.
#include <cstddef>
#include <cstdint>

#include "catalogue/parse/ByteSource.h"
#include "catalogue/parse/StreamLanguages.h"

// Called for each audio stream header that has a "strn" name, in file order:
// the text up to its first null, not empty, not decoded.
typedef void (*AudioNameFound)(void* context, int32_t audioOrdinal, const uint8_t* text, size_t length);

// Called for each chunk of the INFO list, in file order: its four-character
// code and its text up to the first null (perhaps empty), not decoded.
typedef void (*InfoTextFound)(void* context, const char id[4], const uint8_t* text, size_t length);

class AviHeaderWalk {
public:
    // Largest header list read; beyond it the file counts as not walkable.
    static const uint32_t kMaxHeaderListBytes = 4u << 20;
    static const uint32_t kMaxInfoListBytes = 1u << 20;
    // Top-level chunks passed over before the walk gives up looking further.
    static const int kMaxTopLevelChunks = 256;

    AviHeaderWalk() = default;
    ~AviHeaderWalk();
    AviHeaderWalk(const AviHeaderWalk&) = delete;
    AviHeaderWalk& operator=(const AviHeaderWalk&) = delete;

    // Reads and checks the header list. False when the file is not a RIFF
    // "AVI ", has no header list, its header list is cut, too large, or holds
    // a chunk whose size passes the end of its list, or a read fails: then
    // nothing is reported and the caller falls back to another reading.
    bool Read(const AviByteSource& source);

    // After a successful Read: the stream-header languages, exactly as
    // ReportStreamLanguages defines them, and the audio headers' names.
    int32_t ReportLanguages(AudioLanguageFound onAudio, void* context) const;
    void ReportAudioNames(AudioNameFound onName, void* context) const;

    // After a successful Read: the first INFO list in file order, if there is
    // one whose chunks can be walked. False when there is none or it cannot
    // be read; nothing is reported then.
    bool ReportInfo(const AviByteSource& source, InfoTextFound onText, void* context) const;

private:
    void Reset();
    bool ReadHeaderList(const AviByteSource& source, uint64_t position, uint32_t bytes);

    uint8_t* m_list = nullptr;   // the header list's data, after its list type
    uint32_t m_listBytes = 0;
    uint64_t m_infoPosition = 0;   // data of the INFO list after its list type; 0: none
    uint32_t m_infoBytes = 0;
};
