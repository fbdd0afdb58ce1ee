/*
 * Locates the Tracks, Tags and Info of a Matroska file and loads them into buffers that the report
 * methods later walk. Read checks the EBML header, finds the Segment, and lets SegmentScan note
 * where the three elements lie, by stepping over top-level elements and by following SeekHeads.
 * Only then are their data read, each within its limit, and walked once in full. That check lets
 * the report methods iterate without asking whether a walk broke off. Tracks are required; Tags
 * and Info are dropped on their own when they fail.
 */
#include "MatroskaHeaderRead.h"

#include <cstring>
#include <new>

#include "catalogue/parse/EbmlElement.h"
#include "catalogue/parse/MatroskaIds.h"

namespace {

using namespace matroska;

bool ReadExactly(const ByteSource& source, uint64_t position, uint32_t length, uint8_t* buffer)
{
    // Written as a subtraction because position + length could wrap for a position near 2^64.
    if (position > source.length || length > source.length - position)
        return false;
    // An empty read succeeds without calling the source.
    return length == 0 || source.read(source.context, position, length, buffer);
}

// The header of the element at 'position', which must lie before 'end'.
bool ReadHeader(const ByteSource& source, uint64_t position, uint64_t end, EbmlHeader* header)
{
    if (position >= end)
        return false;
    uint8_t bytes[kEbmlMaxHeaderBytes];
    uint64_t left = end - position;
    // Near the end fewer than twelve bytes remain; a short header may still fit in them, so the
    // parser decides.
    uint32_t length = left < sizeof bytes ? static_cast<uint32_t>(left) : sizeof bytes;
    return ReadExactly(source, position, length, bytes) && ParseEbmlHeader(bytes, length, header);
}

bool TextIs(const EbmlElement& element, const char* text)
{
    size_t length = EbmlTextLength(element);
    // The length is compared first, so memcmp stays inside the element and "webm2" does not pass
    // for "webm".
    return length == std::strlen(text) && std::memcmp(element.data, text, length) == 0;
}

// Where an element's data lies in the file.
struct Place {
    // Kept apart from the numbers because a size of 0 is valid for a found element.
    bool known = false;
    uint64_t data = 0;
    uint64_t size = 0;
};

// Finds the Segment's Tracks, Tags and Info from its top-level elements and
// its SeekHeads.
class SegmentScan {
public:
    SegmentScan(const ByteSource& source, uint64_t data, uint64_t end) : m_source(source), m_data(data), m_end(end)
    {
    }

    // Walks the Segment from header to header without reading the data between them, apart from
    // SeekHeads, which are followed as they are met. What was noted before an early return stays
    // usable.
    void Run()
    {
        uint64_t position = m_data;
        for (int elements = 0; elements < MatroskaHeaderRead::kMaxTopLevelElements && position < m_end;
             ++elements) {
            EbmlHeader header;
            if (!ReadHeader(m_source, position, m_end, &header))
                return;
            uint64_t data = position + header.headerBytes;
            // Only a Segment or a Cluster may leave its size open; after one
            // nothing further is found by the scan.
            if (header.unknownSize)
                return;
            // Clusters hold the media and can be many, so the walk stops here once it has little
            // left to gain. Without a SeekHead or Tags it goes on, as Tags may lie behind the last
            // Cluster.
            if (header.id == kCluster && m_tracks.known && (m_tags.known || m_seekHeadRead))
                return;
            // Comes before the size check so that an element ending exactly at the Segment's end
            // is still recorded. One that runs past it is recorded too, and ReadPlace refuses it
            // later.
            Note(header, data);
            if (header.size >= m_end - data)
                return;
            // Stays below the end thanks to the check above, so the sum cannot wrap and each step
            // moves forward by at least the header.
            position = data + header.size;
        }
    }

    Place tracks() const { return m_tracks; }
    Place tags() const { return m_tags; }
    Place info() const { return m_info; }

private:
    // Shared by the scan and the SeekHead entries, so whichever reaches an element first fixes its
    // place; later ones of the same ID are ignored.
    void Note(const EbmlHeader& header, uint64_t data)
    {
        Place* place = PlaceOf(header.id);
        if (place && !place->known) {
            place->known = true;
            place->data = data;
            place->size = header.size;
        } else if (header.id == kSeekHead) {
            FollowSeekHead(header, data);
        }
    }

    Place* PlaceOf(uint32_t id)
    {
        switch (id) {
        case kTracks:
            return &m_tracks;
        case kTags:
            return &m_tags;
        case kInfo:
            return &m_info;
        default:
            return nullptr;
        }
    }

    // Reads a SeekHead and follows its entries, which may lead to another SeekHead and so back
    // into this method. The list of visited positions and its cap bound that recursion.
    void FollowSeekHead(const EbmlHeader& header, uint64_t data)
    {
        for (int i = 0; i < m_seekHeads; ++i)
            if (m_seekHeadData[i] == data)
                return;
        if (m_seekHeads >= MatroskaHeaderRead::kMaxSeekHeads)
            return;
        // Recorded before anything is read: a SeekHead that points to itself, or two that point to
        // each other, are then recognised and not entered again.
        m_seekHeadData[m_seekHeads++] = data;
        if (header.size > MatroskaHeaderRead::kMaxSeekHeadBytes || header.size > m_end - data)
            return;
        uint32_t bytes = static_cast<uint32_t>(header.size);
        // At least one byte is requested, so an empty SeekHead takes the same path as any other.
        uint8_t* seekHead = new (std::nothrow) uint8_t[bytes ? bytes : 1];
        if (!seekHead)
            return;
        if (ReadExactly(m_source, data, bytes, seekHead)) {
            // Tells Run that it may stop at the first Cluster once the Tracks are known, even if
            // no Tags were found.
            m_seekHeadRead = true;
            EbmlChildren seeks(seekHead, bytes);
            EbmlElement seek;
            while (seeks.Next(&seek))
                if (seek.id == kSeek)
                    FollowSeek(seek);
        }
        delete[] seekHead;
    }

    // Resolves one entry, an ID and an offset, and notes the element only after reading the header
    // at that position.
    void FollowSeek(const EbmlElement& seek)
    {
        uint32_t id = 0;
        uint64_t offset = 0;
        bool hasId = false, hasOffset = false;
        EbmlChildren fields(seek);
        EbmlElement field;
        while (fields.Next(&field)) {
            // The ID is stored as raw bytes with its length marker, so joining them gives a value
            // comparable with the constants: 16 54 AE 6B becomes kTracks.
            if (field.id == kSeekId && !hasId && field.size >= 1 && field.size <= 4) {
                for (size_t i = 0; i < field.size; ++i)
                    id = id << 8 | field.data[i];
                hasId = true;
            } else if (field.id == kSeekPosition && !hasOffset) {
                hasOffset = EbmlUnsigned(field, 0, &offset);
            }
        }
        Place* place = hasId ? PlaceOf(id) : nullptr;
        // Entries for places already known or for IDs of no interest cost no read and do not use
        // up a probe.
        bool wanted = (place && !place->known) || (hasId && id == kSeekHead);
        // Offsets count from the start of the Segment's data, not of the file. With data at 52, an
        // offset of 1000 means file position 1052; the bound also keeps that sum from wrapping.
        if (!wanted || !hasOffset || offset >= m_end - m_data || m_probes >= kMaxProbes)
            return;
        // Counted before the read, so entries that lead nowhere also use up the allowance, which
        // all SeekHeads share.
        ++m_probes;
        EbmlHeader header;
        uint64_t position = m_data + offset;
        // The entry must name the element that lies there.
        if (!ReadHeader(m_source, position, m_end, &header) || header.id != id || header.unknownSize)
            return;
        Note(header, position + header.headerBytes);
    }

    // Seek entries followed to where they point, however many a SeekHead lists.
    static const int kMaxProbes = 16;

    // A reference, so the source must outlive the scan.
    const ByteSource& m_source;
    uint64_t m_data;
    uint64_t m_end;
    Place m_tracks, m_tags, m_info;
    uint64_t m_seekHeadData[MatroskaHeaderRead::kMaxSeekHeads] = {};
    int m_seekHeads = 0;
    bool m_seekHeadRead = false;
    int m_probes = 0;
};

// The element's data in a new buffer; null when it is too large, passes the
// end or cannot be read.
uint8_t* ReadPlace(const ByteSource& source, const Place& place, uint64_t end, uint32_t limit, uint32_t* bytes)
{
    // The limit comes first and makes the cast to 32 bits exact. The end is checked here because
    // the scan notes places without requiring their data to fit.
    if (!place.known || place.size > limit || place.data > end || place.size > end - place.data)
        return nullptr;
    uint32_t size = static_cast<uint32_t>(place.size);
    uint8_t* buffer = new (std::nothrow) uint8_t[size ? size : 1];
    if (buffer && !ReadExactly(source, place.data, size, buffer)) {
        delete[] buffer;
        return nullptr;
    }
    *bytes = size;
    // The caller owns the buffer and releases it with delete[]. On failure the byte count is left
    // untouched, and Read has already set it to 0.
    return buffer;
}

// Whether every element of the span, and of each child whose ID 'descend'
// accepts, down to 'depth' levels, can be walked.
template <class Descend>
bool Walkable(const uint8_t* data, size_t size, int depth, Descend descend)
{
    // Depth counts the levels walked: at 3, Tracks is walked with 3, a TrackEntry with 2 and Audio
    // with 1, where the descent stops.
    EbmlChildren children(data, size);
    EbmlElement child;
    while (children.Next(&child))
        if (depth > 1 && descend(child.id) && !Walkable(child.data, child.size, depth - 1, descend))
            return false;
    // Next also gives false at a normal end, so only Broken tells whether the walk covered the
    // whole span.
    return !children.Broken();
}

bool TracksWalkable(const uint8_t* data, size_t size)
{
    // Tracks -> TrackEntry -> Audio -> its values.
    return Walkable(data, size, 3, [](uint32_t id) { return id == kTrackEntry || id == kAudio; });
}

bool TagsWalkable(const uint8_t* data, size_t size)
{
    // Tags -> Tag -> Targets, SimpleTag -> their values.
    return Walkable(data, size, 3, [](uint32_t id) { return id == kTag || id == kTargets || id == kSimpleTag; });
}

}  // namespace

MatroskaHeaderRead::~MatroskaHeaderRead() { Reset(); }

void MatroskaHeaderRead::Reset()
{
    delete[] m_tracks;
    delete[] m_tags;
    delete[] m_info;
    // Nulled so that a later Reset, from Read or the destructor, deletes nothing twice.
    m_tracks = m_tags = m_info = nullptr;
    m_tracksBytes = m_tagsBytes = m_infoBytes = 0;
}

bool MatroskaHeaderRead::LooksLikeMatroska(const uint8_t* bytes, size_t length)
{
    EbmlHeader header;
    if (!bytes || !ParseEbmlHeader(bytes, length, &header) || header.id != kEbml || header.unknownSize)
        return false;
    // The header may run past the bytes given; its DocType comes early.
    size_t left = length - header.headerBytes;
    // Cut to the bytes at hand: with a header of 40 bytes and 30 present, the fields within those
    // 30 are still examined.
    EbmlChildren fields(bytes + header.headerBytes, header.size < left ? static_cast<size_t>(header.size) : left);
    EbmlElement field;
    while (fields.Next(&field))
        if (field.id == kDocType)
            return TextIs(field, "matroska") || TextIs(field, "webm");
    return false;
}

bool MatroskaHeaderRead::Read(const ByteSource& source)
{
    // Drops the results of an earlier Read first, so a failure never leaves the previous file's
    // tracks to be reported.
    Reset();
    if (!source.read)
        return false;
    // Room for the largest header plus the largest EBML data accepted, so one read settles whether
    // this is Matroska.
    uint8_t head[kEbmlMaxHeaderBytes + kMaxEbmlHeaderBytes];
    uint32_t headBytes = source.length < sizeof head ? static_cast<uint32_t>(source.length) : sizeof head;
    EbmlHeader ebml;
    if (!ReadExactly(source, 0, headBytes, head) || !ParseEbmlHeader(head, headBytes, &ebml) || ebml.unknownSize ||
        ebml.size > headBytes - ebml.headerBytes || !LooksLikeMatroska(head, headBytes))
        return false;

    // The Segment: the first top-level element of its ID after the header.
    uint64_t position = ebml.headerBytes + ebml.size;
    EbmlHeader segment;
    for (int elements = 0;; ++elements) {
        if (elements >= kMaxTopLevelElements || !ReadHeader(source, position, source.length, &segment))
            return false;
        if (segment.id == kSegment)
            break;
        // The next element's position is known only if this one has a size, and a Segment can
        // follow only if it ends before the file does.
        if (segment.unknownSize || segment.size >= source.length - position - segment.headerBytes)
            return false;
        position += segment.headerBytes + segment.size;
    }
    uint64_t data = position + segment.headerBytes;
    // A file cut short is read as far as it goes.
    uint64_t end = segment.unknownSize || segment.size > source.length - data ? source.length : data + segment.size;

    SegmentScan scan(source, data, end);
    scan.Run();
    m_tracks = ReadPlace(source, scan.tracks(), end, kMaxTracksBytes, &m_tracksBytes);
    // Reset on failure leaves m_tracks null, which is how both report methods recognise that there
    // is nothing to report.
    if (!m_tracks || !TracksWalkable(m_tracks, m_tracksBytes)) {
        Reset();
        return false;
    }
    m_tags = ReadPlace(source, scan.tags(), end, kMaxTagsBytes, &m_tagsBytes);
    // Damaged Tags are discarded whole, including the part before the damage, but do not fail the
    // Read.
    if (m_tags && !TagsWalkable(m_tags, m_tagsBytes)) {
        delete[] m_tags;
        m_tags = nullptr;
        m_tagsBytes = 0;
    }
    m_info = ReadPlace(source, scan.info(), end, kMaxInfoBytes, &m_infoBytes);
    // Depth 1 checks only the direct children, as the title is one of them; the lambda is never
    // asked.
    if (m_info && !Walkable(m_info, m_infoBytes, 1, [](uint32_t) { return false; })) {
        delete[] m_info;
        m_info = nullptr;
        m_infoBytes = 0;
    }
    return true;
}
