/*
 * Numbers a file's audio streams from 1 in the order they are added and lends each connecting
 * input one number until it is released. Stream n has its format at m_formats[n - 1], while the
 * two mark arrays are indexed by n itself. Claim compares only streams already added, so they need
 * to go in first.
 */
#include "AudioStreamTable.h"

bool AudioStreamTable::Add(const AudioStreamFacts& facts)
{
    if (m_count >= kMaxStreams)
        return false;
    m_formats[m_count++] = {facts.sampleRate, facts.channels, facts.bitsPerSample, facts.formatTag,
                            facts.hasDefaultFlag,  facts.isDefault, facts.isForced,       0};
    return true;
}

void AudioStreamTable::Clear()
{
    m_count = 0;
    for (bool& taken : m_taken)
        taken = false;
    for (bool& guessed : m_byPosition)
        guessed = false;
}

bool AudioStreamTable::Agrees(const Format& file, const UpstreamStreamFacts& upstream)
{
    // Zero on either side counts as agreement: a 48000 Hz stream rejects a pin telling 44100 but
    // accepts one telling 0.
    if (file.sampleRate && upstream.sampleRate && file.sampleRate != upstream.sampleRate)
        return false;
    if (file.channels && upstream.channels && file.channels != upstream.channels)
        return false;
    const bool filePcm = file.formatTag == kFormatPcm || file.formatTag == kFormatExtensible;
    if (filePcm && file.bitsPerSample && upstream.bitsPerSample && file.bitsPerSample != upstream.bitsPerSample)
        return false;
    return true;
}

bool AudioStreamTable::Taken(int32_t number) const
{
    return number > 0 && number <= kMaxNumbers && m_taken[number];
}

bool AudioStreamTable::TakeNumber(int32_t number)
{
    if (number <= 0 || number > kMaxNumbers || m_taken[number])
        return false;
    m_taken[number] = true;
    return true;
}

int32_t AudioStreamTable::Claim(const UpstreamStreamFacts& upstream, int32_t* displaced)
{
    if (displaced)
        *displaced = 0;
    const int32_t named = upstream.namedOrdinal;
    if (named > 0 && named <= m_count && !m_taken[named] && Agrees(m_formats[named - 1], upstream) &&
        TakeNumber(named))
        return named;
    for (int32_t number = 1; number <= m_count; ++number) {
        if (!Agrees(m_formats[number - 1], upstream))
            continue;
        if (TakeNumber(number))
            return number;
        // A guess gives way to a pin whose rate the stream has.
        if (displaced && m_byPosition[number] && upstream.sampleRate && m_formats[number - 1].sampleRate) {
            // The number stays taken and passes straight to this pin, so the old holder must not
            // release it. With streams of 48000 and 44100 Hz, a pin of 96000 gets 1 by position; a
            // pin of 48000 then takes 1, and the first, claiming again, gets 2.
            m_byPosition[number] = false;
            *displaced = number;
            return number;
        }
    }
    for (int32_t number = 1; number <= kMaxNumbers; ++number) {
        if (TakeNumber(number)) {
            // A number above m_count has no format for a later pin to match, so it is not marked.
            m_byPosition[number] = number <= m_count;
            return number;
        }
    }
    return 0;
}

void AudioStreamTable::Release(int32_t number)
{
    if (number > 0 && number <= kMaxNumbers) {
        m_taken[number] = false;
        // TakeNumber does not clear this mark; left behind, it would let a later, matched holder
        // be displaced.
        m_byPosition[number] = false;
    }
}

void AudioStreamTable::SetLanguage(int32_t number, uint32_t lcid)
{
    if (number > 0 && number <= m_count)
        m_formats[number - 1].lcid = lcid;
}

uint32_t AudioStreamTable::Language(int32_t number) const
{
    return number > 0 && number <= m_count ? m_formats[number - 1].lcid : 0;
}

int32_t AudioStreamTable::FlaggedDefault() const
{
    int forced = 0, flagged = 0;
    int32_t firstForced = 0, firstDefault = 0;
    for (int32_t number = 1; number <= m_count; ++number) {
        const Format& f = m_formats[number - 1];
        if (!f.hasDefaultFlag)
            continue;
        if (f.isForced && ++forced == 1)
            firstForced = number;
        if (f.isDefault && ++flagged == 1)
            firstDefault = number;
    }
    // Compared with all streams: of three, two flagged choose the first of them, three choose
    // none. A file's only stream is never chosen.
    if (forced > 0 && forced < m_count)
        return firstForced;
    if (flagged > 0 && flagged < m_count)
        return firstDefault;
    return 0;
}
