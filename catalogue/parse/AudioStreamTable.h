#pragma once
// Which of a file's audio streams feeds which input. The file's audio
// streams are added in file order; each input, when it connects, claims one
// from what its upstream pin tells, and the number claimed is its track
// number (1 for the file's first audio stream). Portable: plain arrays.
#include <cstdint>

#include "catalogue/parse/AudioStreamFacts.h"

// What an upstream pin tells of its stream; 0 where it tells nothing.
struct UpstreamStreamFacts {
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    uint16_t formatTag = 0;
    // The stream whose name the pin reports (a splitter's stream property), 0: none.
    int32_t namedOrdinal = 0;
};

class AudioStreamTable {
public:
    // Streams beyond this many are not told apart: their inputs go by position.
    static const int kMaxStreams = 128;
    static const uint16_t kFormatPcm = 1;
    static const uint16_t kFormatExtensible = 0xFFFE;

    // Appends the file's next audio stream (facts.ordinal is not read: streams
    // are numbered in the order added). False when the table is full.
    bool Add(const AudioStreamFacts& facts);
    int Count() const { return m_count; }
    void Clear();

    // The track number for an input with these facts, marked taken:
    //  1. the stream the pin names, when it is free and its format agrees;
    //  2. else the first stream, in file order, whose format agrees with the
    //     pin's (rate and channels where both sides know them; the sample
    //     size too where the file stores PCM, since a decoder may change it)
    //     and that is free, or held by an input that took it by position
    //     alone while this pin tells a rate: that input loses it, and
    //     *displaced (when not null) takes its number, for the caller to
    //     claim again for it. Among streams of equal formats the first free
    //     one, first come first served;
    //  3. else the first free stream in file order (by position);
    //  4. else, with every stream taken, the lowest number above them all
    //     that no input holds.
    int32_t Claim(const UpstreamStreamFacts& upstream, int32_t* displaced = nullptr);
    // The input holding the number has let it go (disconnected).
    void Release(int32_t number);
    bool Taken(int32_t number) const;

    // A stream's language as an LCID, where the file gives one; 0 otherwise.
    void SetLanguage(int32_t number, uint32_t lcid);
    uint32_t Language(int32_t number) const;

    // The stream the file's own flags make the default: the first forced
    // stream, else the first flagged default; 0 where the flags choose none
    // (no stream has such a flag, or every stream has it, as Matroska's
    // FlagDefault, 1 unless written, gives every stream of most files).
    int32_t FlaggedDefault() const;

private:
    struct Format {
        uint32_t sampleRate;
        uint16_t channels;
        uint16_t bitsPerSample;
        uint16_t formatTag;
        bool hasDefaultFlag;
        bool isDefault;
        bool isForced;
        uint32_t lcid;
    };
    static bool Agrees(const Format& file, const UpstreamStreamFacts& upstream);
    bool TakeNumber(int32_t number);

    Format m_formats[kMaxStreams] = {};
    int m_count = 0;
    // Numbers held beyond the file's streams, for inputs the file does not explain.
    static const int kMaxNumbers = 1024;
    bool m_taken[kMaxNumbers + 1] = {};
    bool m_byPosition[kMaxNumbers + 1] = {};  // taken with nothing but the order to go by
};
