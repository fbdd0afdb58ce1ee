/*
 * Finds the header list of an AVI file, keeps it in memory and reports the languages, names and
 * formats of its streams from there. Read comes first: it steps over the top-level chunks, loads
 * and checks the header list, and notes where the first acceptable INFO list lies. The stream
 * reports then walk m_list again without touching the file, while ReportInfo reads its list from
 * the source at the noted position. A failed Read leaves m_list null, which every report takes as
 * nothing to tell.
 */
#include "AviHeaderWalk.h"
#include "catalogue/parse/AviStreamHeader.h"
#include "catalogue/parse/RiffChunk.h"

#include <cstring>
#include <new>

namespace {

using riff::Is;
using riff::kChunkHeaderBytes;
using riff::kListTypeBytes;
using riff::SpanChunk;
using riff::SpanChunks;

// The first "strh", "strf" and "strn" of one LIST "strl".
struct StreamList {
    const uint8_t* header = nullptr;  // the strh data, at least strh::kMinBytes
    // Points into the walked buffer, as the other pointers do, so it lives no longer than that
    // buffer. Null means no "strn"; an empty name has a pointer and length 0.
    const uint8_t* name = nullptr;
    size_t nameLength = 0;
    const uint8_t* format = nullptr;
    uint32_t formatBytes = 0;
};

// False when the list's chunks cannot be walked or it has no usable "strh".
bool ReadStreamList(const SpanChunk& list, StreamList* stream)
{
    SpanChunks chunks(list);
    SpanChunk chunk;
    while (chunks.Next(&chunk)) {
        if (Is(chunk.id, "strh") && !stream->header) {
            // LanguageOf reads the two bytes at 14 without a check of its own, so a header under
            // 16 bytes must not get through.
            if (chunk.size < strh::kMinBytes)
                return false;
            stream->header = chunk.data;
        } else if (Is(chunk.id, "strf") && !stream->format) {
            stream->format = chunk.data;
            stream->formatBytes = chunk.size;
        } else if (Is(chunk.id, "strn") && !stream->name) {
            // The text ends at its first null, or at the end of the chunk when it has none.
            const void* end = std::memchr(chunk.data, 0, chunk.size);
            stream->name = chunk.data;
            stream->nameLength = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - chunk.data) : chunk.size;
        }
    }
    return !chunks.Broken() && stream->header;
}

// Calls visit(list) for every LIST "strl" of the header list, in order, until
// visit returns false.
template <class Visit>
void ForEachStreamList(const uint8_t* list, uint32_t bytes, Visit visit)
{
    SpanChunks chunks(list, bytes);
    SpanChunk chunk;
    while (chunks.Next(&chunk)) {
        if (!chunk.IsList("strl"))
            continue;
        // Fresh for each list: ReadStreamList keeps the first chunk of each kind it meets, so a
        // reused one would carry over the previous stream's pointers.
        StreamList stream;
        if (ReadStreamList(chunk, &stream) && !visit(stream))
            return;
    }
}

// WAVEFORMATEX: wFormatTag, nChannels, nSamplesPerSec, ..., wBitsPerSample at 14.
const uint32_t kWaveFormatMinBytes = 16;

void ReadWaveFormat(const uint8_t* format, uint32_t bytes, AudioStreamFacts* facts)
{
    // The facts keep their zeros, meaning unknown, when the format is absent or too short.
    if (!format || bytes < kWaveFormatMinBytes)
        return;
    facts->formatTag = riff::ReadLe16(format);
    facts->channels = riff::ReadLe16(format + 2);
    facts->sampleRate = riff::ReadLe32(format + 4);
    facts->bitsPerSample = riff::ReadLe16(format + 14);
}

bool ReadExactly(const AviByteSource& source, uint64_t position, uint32_t length, uint8_t* buffer)
{
    // Subtracting instead of adding keeps a huge position from wrapping round. In a source of 1000
    // bytes, 20 bytes at 990 fail because only 10 remain.
    if (position > source.length || length > source.length - position)
        return false;
    return length == 0 || source.read(source.context, position, length, buffer);
}

}  // namespace

AviHeaderWalk::~AviHeaderWalk() { Reset(); }

void AviHeaderWalk::Reset()
{
    delete[] m_list;
    m_list = nullptr;
    m_listBytes = 0;
    m_infoPosition = 0;
    m_infoBytes = 0;
}

bool AviHeaderWalk::Read(const AviByteSource& source)
{
    Reset();
    if (!source.read)
        return false;
    uint8_t form[riff::kFormHeaderBytes];
    if (!ReadExactly(source, 0, sizeof form, form) || !riff::IsAviForm(form, sizeof form))
        return false;
    // A file cut short is walked as far as it goes.
    uint64_t end = kChunkHeaderBytes + static_cast<uint64_t>(riff::ReadLe32(form + 4));
    // The RIFF size leaves out its own 8-byte header: a size of 1000 gives an end of 1008, lowered
    // to 600 if the source has only 600 bytes.
    if (end > source.length)
        end = source.length;

    auto read = [&source](uint64_t at, uint32_t length, uint8_t* buffer) {
        return ReadExactly(source, at, length, buffer);
    };
    bool found = false;
    uint64_t position = sizeof form;
    for (int chunks = 0; chunks < kMaxTopLevelChunks; ++chunks) {
        riff::FileChunk chunk;
        riff::ChunkError error = riff::ReadChunkAt(read, position, end, &chunk);
        // A chunk past the end is looked at, as the last one; a LIST too short
        // for its type is passed over as a plain chunk.
        if (error != riff::ChunkError::None && error != riff::ChunkError::PastEnd &&
            error != riff::ChunkError::ListTooShort)
            break;
        bool fits = error != riff::ChunkError::PastEnd;
        uint64_t listData = chunk.data + kListTypeBytes;
        // A plain chunk can be smaller than a list type, and the unsigned subtraction would wrap,
        // so it is done for lists only.
        uint32_t listBytes = chunk.isList ? chunk.size - kListTypeBytes : 0;
        if (chunk.isList && Is(chunk.listType, "hdrl") && !found) {
            // The first header list decides: if it is cut or cannot be walked, no later one is
            // tried.
            if (!fits || !ReadHeaderList(source, listData, listBytes)) {
                Reset();
                return false;
            }
            found = true;
        } else if (chunk.isList && Is(chunk.listType, "INFO") && m_infoPosition == 0 && fits &&
                   listBytes <= kMaxInfoListBytes) {
            // Only the place is noted here. Zero can stand for none because list data always lies
            // beyond the form header.
            m_infoPosition = listData;
            m_infoBytes = listBytes;
        }
        // Nothing is found beyond a chunk that runs past the end.
        uint64_t next = chunk.Next();
        if (next >= end)
            break;
        position = next;
    }
    // An INFO list may have been noted although no header list turned up; it is dropped too.
    if (!found)
        Reset();
    return found;
}

bool AviHeaderWalk::ReadHeaderList(const AviByteSource& source, uint64_t position, uint32_t bytes)
{
    if (bytes > kMaxHeaderListBytes)
        return false;
    // At least one byte is allocated, so that an empty header list still leaves m_list non-null
    // and counts as read. On failure the buffer stays in m_list for the caller's Reset to free.
    m_list = new (std::nothrow) uint8_t[bytes ? bytes : 1];
    if (!m_list || !ReadExactly(source, position, bytes, m_list))
        return false;
    m_listBytes = bytes;
    // Every chunk of the list must be walkable, and so must every stream list.
    SpanChunks chunks(m_list, bytes);
    SpanChunk chunk;
    while (chunks.Next(&chunk)) {
        StreamList stream;
        if (chunk.IsList("strl") && !ReadStreamList(chunk, &stream))
            return false;
        if (chunk.IsList("INFO") && m_infoPosition == 0 && chunk.size - kListTypeBytes <= kMaxInfoListBytes) {
            // Turns a place in the buffer into a place in the file: with the list's data at 24 and
            // this chunk's data 200 bytes into it, the INFO chunks start at 24 + 200 + 4 = 228.
            m_infoPosition = position + static_cast<uint64_t>(chunk.data - m_list) + kListTypeBytes;
            m_infoBytes = chunk.size - kListTypeBytes;
        }
    }
    return !chunks.Broken();
}

int32_t AviHeaderWalk::ReportLanguages(AudioLanguageFound onAudio, void* context) const
{
    auto forEach = [this](auto visit) {
        // Each call starts again at the first stream, and the visitor's answer is passed on, so it
        // can end the walk early.
        ForEachStreamList(m_list, m_listBytes, [&](const StreamList& stream) {
            const uint8_t* header = stream.header;
            return visit(strh::KindOf(header), strh::LanguageOf(header));
        });
    };
    return m_list ? ReportStreamLanguages(forEach, onAudio, context) : 0;
}

void AviHeaderWalk::ReportAudioNames(AudioNameFound onName, void* context) const
{
    if (!m_list || !onName)
        return;
    int32_t ordinal = 0;
    ForEachStreamList(m_list, m_listBytes, [&](const StreamList& stream) {
        if (strh::KindOf(stream.header) != StreamKind::Audio)
            return true;
        // Counted before the name is looked at, so an unnamed stream keeps its place: if only the
        // second audio stream has a name, it is reported as 2.
        ++ordinal;
        if (stream.name && stream.nameLength > 0)
            onName(context, ordinal, stream.name, stream.nameLength);
        return true;
    });
}

void AviHeaderWalk::ReportAudioStreams(AudioStreamFound onStream, void* context) const
{
    if (!m_list || !onStream)
        return;
    int32_t ordinal = 0;
    int32_t streamIndex = 0;
    ForEachStreamList(m_list, m_listBytes, [&](const StreamList& stream) {
        // Counts streams of every kind, from which the zero-based streamNumber follows. With video
        // first and audio second, the audio stream has ordinal 1 and streamNumber 1.
        ++streamIndex;
        if (strh::KindOf(stream.header) != StreamKind::Audio)
            return true;
        AudioStreamFacts facts;
        facts.ordinal = ++ordinal;
        facts.streamNumber = static_cast<uint64_t>(streamIndex - 1);
        facts.name = stream.name;
        facts.nameLength = stream.name ? stream.nameLength : 0;
        facts.languageWord = strh::LanguageOf(stream.header);
        ReadWaveFormat(stream.format, stream.formatBytes, &facts);
        onStream(context, facts);
        return true;
    });
}

bool AviHeaderWalk::ReportInfo(const AviByteSource& source, InfoTextFound onText, void* context) const
{
    if (!m_list || m_infoPosition == 0 || !source.read)
        return false;
    uint8_t* info = new (std::nothrow) uint8_t[m_infoBytes ? m_infoBytes : 1];
    if (!info)
        return false;
    // The position comes from Read, so the source must be the same file, unchanged.
    bool sound = ReadExactly(source, m_infoPosition, m_infoBytes, info);
    // Checked whole before the first text is reported.
    SpanChunk chunk;
    if (sound) {
        SpanChunks check(info, m_infoBytes);
        // The empty loop only drives the walk to its end, so that Broken can answer for the whole
        // list.
        while (check.Next(&chunk)) {
        }
        sound = !check.Broken();
    }
    if (sound && onText) {
        SpanChunks chunks(info, m_infoBytes);
        while (chunks.Next(&chunk)) {
            if (Is(chunk.id, "LIST"))
                continue;
            const void* end = std::memchr(chunk.data, 0, chunk.size);
            size_t length = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - chunk.data) : chunk.size;
            char id[4];
            std::memcpy(id, chunk.id, 4);
            onText(context, id, chunk.data, length);
        }
    }
    // The reported texts point into this buffer, so a callback must copy what it wants to keep.
    delete[] info;
    // True also when onText is null, which lets a caller ask only whether the list can be walked.
    return sound;
}
