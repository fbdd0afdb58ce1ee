#include "AviHeaderWalk.h"

#include <cstring>
#include <new>

namespace {

const uint32_t kChunkHeaderBytes = 8;  // four-character code and 32-bit size
const uint32_t kListTypeBytes = 4;
// Inside a "strh" chunk's data: fccType at 0, wLanguage at 14.
const uint32_t kLanguageOffset = 14;
const uint32_t kStreamHeaderMinBytes = 16;

uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool Is(const uint8_t* code, const char* fourCC) { return std::memcmp(code, fourCC, 4) == 0; }

struct SpanChunk {
    const uint8_t* id;
    const uint8_t* data;
    uint32_t size;
    bool IsList(const char* type) const { return Is(id, "LIST") && size >= kListTypeBytes && Is(data, type); }
};

// The chunks lying one after another in a span of memory. Next gives false at
// the end, and also when a chunk header or size runs past the span, which
// Broken then tells.
class SpanChunks {
public:
    SpanChunks(const uint8_t* begin, size_t size) : m_begin(begin), m_size(size) {}
    explicit SpanChunks(const SpanChunk& list)
        : m_begin(list.data + kListTypeBytes), m_size(list.size - kListTypeBytes)
    {
    }

    bool Next(SpanChunk* chunk)
    {
        if (m_broken || m_pos >= m_size)
            return false;
        if (m_size - m_pos < kChunkHeaderBytes)
            return Break();
        const uint8_t* header = m_begin + m_pos;
        uint32_t size = ReadLe32(header + 4);
        if (size > m_size - m_pos - kChunkHeaderBytes)
            return Break();
        if (Is(header, "LIST") && size < kListTypeBytes)
            return Break();
        chunk->id = header;
        chunk->data = header + kChunkHeaderBytes;
        chunk->size = size;
        // Chunks start on even offsets; a writer may leave out the pad byte of
        // a list's last chunk.
        size_t next = m_pos + kChunkHeaderBytes + size + (size & 1u);
        m_pos = next > m_size ? m_size : next;
        return true;
    }
    bool Broken() const { return m_broken; }

private:
    bool Break()
    {
        m_broken = true;
        return false;
    }

    const uint8_t* m_begin;
    size_t m_size;
    size_t m_pos = 0;
    bool m_broken = false;
};

// The first "strh", "strf" and "strn" of one LIST "strl".
struct StreamList {
    const uint8_t* header = nullptr;  // the strh data, at least kStreamHeaderMinBytes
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
            if (chunk.size < kStreamHeaderMinBytes)
                return false;
            stream->header = chunk.data;
        } else if (Is(chunk.id, "strf") && !stream->format) {
            stream->format = chunk.data;
            stream->formatBytes = chunk.size;
        } else if (Is(chunk.id, "strn") && !stream->name) {
            const void* end = std::memchr(chunk.data, 0, chunk.size);
            stream->name = chunk.data;
            stream->nameLength = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - chunk.data) : chunk.size;
        }
    }
    return !chunks.Broken() && stream->header;
}

StreamKind KindOf(const uint8_t* header)
{
    if (Is(header, "vids"))
        return StreamKind::Video;
    if (Is(header, "auds"))
        return StreamKind::Audio;
    return StreamKind::Other;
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
        StreamList stream;
        if (ReadStreamList(chunk, &stream) && !visit(stream))
            return;
    }
}

// WAVEFORMATEX: wFormatTag, nChannels, nSamplesPerSec, ..., wBitsPerSample at 14.
const uint32_t kWaveFormatMinBytes = 16;

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void ReadWaveFormat(const uint8_t* format, uint32_t bytes, AudioStreamFacts* facts)
{
    if (!format || bytes < kWaveFormatMinBytes)
        return;
    facts->formatTag = ReadLe16(format);
    facts->channels = ReadLe16(format + 2);
    facts->sampleRate = ReadLe32(format + 4);
    facts->bitsPerSample = ReadLe16(format + 14);
}

bool ReadExactly(const AviByteSource& source, uint64_t position, uint32_t length, uint8_t* buffer)
{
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
    uint8_t riff[kChunkHeaderBytes + kListTypeBytes];
    if (!ReadExactly(source, 0, sizeof riff, riff) || !Is(riff, "RIFF") || !Is(riff + 8, "AVI "))
        return false;
    // A file cut short is walked as far as it goes.
    uint64_t end = kChunkHeaderBytes + static_cast<uint64_t>(ReadLe32(riff + 4));
    if (end > source.length)
        end = source.length;

    bool found = false;
    uint64_t position = sizeof riff;
    for (int chunks = 0; chunks < kMaxTopLevelChunks && position < end && end - position >= kChunkHeaderBytes;
         ++chunks) {
        uint8_t header[kChunkHeaderBytes + kListTypeBytes] = {};
        uint32_t headerBytes = end - position >= sizeof header ? sizeof header : kChunkHeaderBytes;
        if (!ReadExactly(source, position, headerBytes, header))
            break;
        uint32_t size = ReadLe32(header + 4);
        uint64_t dataEnd = position + kChunkHeaderBytes + size;
        bool isList = Is(header, "LIST") && size >= kListTypeBytes && headerBytes == sizeof header;
        uint64_t listData = position + sizeof header;
        uint32_t listBytes = isList ? size - kListTypeBytes : 0;
        if (isList && Is(header + 8, "hdrl") && !found) {
            if (dataEnd > end || !ReadHeaderList(source, listData, listBytes)) {
                Reset();
                return false;
            }
            found = true;
        } else if (isList && Is(header + 8, "INFO") && m_infoPosition == 0 && dataEnd <= end &&
                   listBytes <= kMaxInfoListBytes) {
            m_infoPosition = listData;
            m_infoBytes = listBytes;
        }
        // Nothing is found beyond a chunk that runs past the end.
        uint64_t next = dataEnd + (size & 1u);
        if (next >= end)
            break;
        position = next;
    }
    if (!found)
        Reset();
    return found;
}

bool AviHeaderWalk::ReadHeaderList(const AviByteSource& source, uint64_t position, uint32_t bytes)
{
    if (bytes > kMaxHeaderListBytes)
        return false;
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
            m_infoPosition = position + static_cast<uint64_t>(chunk.data - m_list) + kListTypeBytes;
            m_infoBytes = chunk.size - kListTypeBytes;
        }
    }
    return !chunks.Broken();
}

int32_t AviHeaderWalk::ReportLanguages(AudioLanguageFound onAudio, void* context) const
{
    auto forEach = [this](auto visit) {
        ForEachStreamList(m_list, m_listBytes, [&](const StreamList& stream) {
            const uint8_t* header = stream.header;
            return visit(KindOf(header),
                         static_cast<uint16_t>(header[kLanguageOffset] | header[kLanguageOffset + 1] << 8));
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
        if (KindOf(stream.header) != StreamKind::Audio)
            return true;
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
        ++streamIndex;
        if (KindOf(stream.header) != StreamKind::Audio)
            return true;
        AudioStreamFacts facts;
        facts.ordinal = ++ordinal;
        facts.streamNumber = static_cast<uint64_t>(streamIndex - 1);
        facts.name = stream.name;
        facts.nameLength = stream.name ? stream.nameLength : 0;
        facts.languageWord =
            static_cast<uint16_t>(stream.header[kLanguageOffset] | stream.header[kLanguageOffset + 1] << 8);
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
    bool sound = ReadExactly(source, m_infoPosition, m_infoBytes, info);
    // Checked whole before the first text is reported.
    SpanChunk chunk;
    if (sound) {
        SpanChunks check(info, m_infoBytes);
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
    delete[] info;
    return sound;
}
