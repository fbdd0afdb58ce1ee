#pragma once
// What a container file says of one of its audio streams, whatever the
// container: the AVI walk, the Matroska reader and the QuickTime/MP4 reader
// all report through these, so that the catalogue matches a connected input
// to its stream and names it the same way for every kind of file.
// Portable: plain values and spans into the reader's own buffers, valid only
// for the duration of the callback.
#include <cstddef>
#include <cstdint>

struct AudioStreamFacts {
    // 1 for the file's first audio stream, counting every audio stream in
    // file order (the order a user expects "Track 1" to follow).
    int32_t ordinal = 0;
    // The container's own number for the stream (AVI: its stream index among
    // all streams; Matroska: TrackNumber; MP4: track_ID); 0 when none.
    uint64_t streamNumber = 0;

    // The stream's name as stored, not decoded (AVI "strn", Matroska Name,
    // MP4 udta name or handler name); empty when none.
    const uint8_t* name = nullptr;
    size_t nameLength = 0;
    // The stream's language as stored: an ISO 639-2 code ("fra"), a BCP 47
    // tag ("fr-CA"), or empty. AVI gives a language word instead.
    const char* language = nullptr;
    size_t languageLength = 0;
    uint16_t languageWord = 0;  // AVI strh wLanguage; 0 elsewhere

    // Matroska's FlagDefault and FlagForced; hasDefaultFlag false where the
    // container has no such flag.
    bool hasDefaultFlag = false;
    bool isDefault = false;
    bool isForced = false;

    // The stream's format as the file declares it, for telling streams apart
    // by what their upstream pin carries; 0 when unknown.
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    uint16_t formatTag = 0;  // WAVEFORMATEX wFormatTag where the file has one
};

typedef void (*AudioStreamFound)(void* context, const AudioStreamFacts& facts);

// A content tag of the file, already mapped to its INFO chunk identifier
// ("INAM" title, "IART" artist, "ICOP" copyright, "ICMT" comment, ...), with
// its text as stored (UTF-8 for Matroska and MP4), not terminated.
typedef void (*ContentTagFound)(void* context, const char infoId[4], const uint8_t* text, size_t length);
