#include "tests/kit/HeaderBoundaries.h"

#include "catalogue/parse/MatroskaIds.h"
#include <algorithm>
#include <cstring>

namespace qxtest {

namespace {

const int kMostDepth = 12;

// An EBML variable-length number at 'at': its width, and its value with
// (ids) or without (sizes) the length marker; false when it does not fit.
bool ReadVint(const std::vector<uint8_t>& b, size_t at, size_t end, bool keepMarker, size_t* width, uint64_t* value,
              bool* allOnes)
{
    if (at >= end || b[at] == 0)
        return false;
    size_t w = 1;
    while (!(b[at] & (0x80 >> (w - 1))))
        ++w;
    if (at + w > end)
        return false;
    uint64_t v = keepMarker ? b[at] : b[at] & (0xFF >> w);
    bool ones = v == static_cast<uint64_t>(0xFF >> w);
    for (size_t i = 1; i < w; ++i) {
        v = v << 8 | b[at + i];
        ones = ones && b[at + i] == 0xFF;
    }
    *width = w;
    *value = v;
    *allOnes = ones;
    return true;
}

bool HoldsHeaders(uint64_t id)
{
    switch (id) {
    case matroska::kEbml:
    case matroska::kSegment:
    case matroska::kSeekHead:
    case matroska::kSeek:
    case matroska::kInfo:
    case matroska::kTracks:
    case matroska::kTrackEntry:
    case matroska::kAudio:
    case matroska::kTags:
    case matroska::kTag:
    case matroska::kTargets:
    case matroska::kSimpleTag:
        return true;
    default:
        return false;
    }
}

void WalkEbml(const std::vector<uint8_t>& b, size_t at, size_t end, int depth, std::vector<size_t>* out)
{
    while (at < end) {
        size_t idWidth = 0, sizeWidth = 0;
        uint64_t id = 0, size = 0;
        bool ones = false;
        if (!ReadVint(b, at, end, true, &idWidth, &id, &ones) || idWidth > 4 ||
            !ReadVint(b, at + idWidth, end, false, &sizeWidth, &size, &ones))
            return;
        size_t data = at + idWidth + sizeWidth;
        size_t elementEnd = ones || size > end - data ? end : data + static_cast<size_t>(size);
        out->insert(out->end(), {at, at + 1, data, elementEnd});
        if (HoldsHeaders(id) && depth < kMostDepth)
            WalkEbml(b, data, elementEnd, depth + 1, out);
        if (ones)
            return;  // of unknown size: the rest is its children or its siblings, told apart by nothing here
        at = elementEnd;
    }
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

bool IsType(const std::vector<uint8_t>& b, size_t at, const char* type)
{
    return std::memcmp(&b[at], type, 4) == 0;
}

void WalkBoxes(const std::vector<uint8_t>& b, size_t at, size_t end, int depth, bool inList, std::vector<size_t>* out)
{
    while (at + 8 <= end) {
        uint64_t size = Get32(b, at);
        size_t header = 8;
        if (size == 1) {
            if (at + 16 > end)
                return;
            size = uint64_t(Get32(b, at + 8)) << 32 | Get32(b, at + 12);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < header)
            return;
        size_t boxEnd = size > end - at ? end : at + static_cast<size_t>(size);
        size_t data = at + header;
        out->insert(out->end(), {at, at + 1, data, boxEnd});
        static const char* const kContainers[] = {"moov", "trak", "mdia", "minf", "stbl", "udta", "edts",
                                                  "dinf", "ilst", "mvex"};
        bool container = inList;
        for (const char* type : kContainers)
            container = container || IsType(b, at + 4, type);
        size_t children = data;
        if (IsType(b, at + 4, "meta")) {
            container = true;
            if (data + 12 <= boxEnd && IsType(b, data + 8, "hdlr"))
                children = data + 4;  // a full box
        } else if (IsType(b, at + 4, "stsd")) {
            container = true;
            children = data + 8;  // version, flags, count; then the sample entries, not entered
        }
        if (container && depth < kMostDepth && children <= boxEnd)
            WalkBoxes(b, children, boxEnd, IsType(b, at + 4, "stsd") ? kMostDepth : depth + 1,
                      IsType(b, at + 4, "ilst"), out);
        at = boxEnd;
    }
}

bool LooksLikeBoxes(const std::vector<uint8_t>& b)
{
    static const char* const kFirst[] = {"ftyp", "moov", "mdat", "free", "skip", "wide"};
    if (b.size() < 8)
        return false;
    for (const char* type : kFirst)
        if (IsType(b, 4, type))
            return true;
    return false;
}

}  // namespace

std::vector<size_t> HeaderBoundaries(const std::vector<uint8_t>& file)
{
    std::vector<size_t> out;
    if (file.size() >= 4 && Get32(file, 0) == matroska::kEbml)
        WalkEbml(file, 0, file.size(), 0, &out);
    else if (LooksLikeBoxes(file))
        WalkBoxes(file, 0, file.size(), 0, false, &out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<size_t> CutPoints(const std::vector<uint8_t>& file, size_t most)
{
    const size_t strides = 16;
    std::vector<size_t> boundaries = HeaderBoundaries(file);
    std::vector<size_t> cuts;
    size_t room = most > strides + 1 ? most - strides - 1 : 0;
    for (size_t i = 0; i < room && i < boundaries.size(); ++i)
        cuts.push_back(boundaries[boundaries.size() <= room ? i : i * boundaries.size() / room]);
    for (size_t i = 0; i < strides; ++i)
        cuts.push_back(file.size() / strides * i + 7);
    cuts.push_back(file.size());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    while (!cuts.empty() && cuts.back() > file.size())
        cuts.pop_back();
    return cuts;
}

}  // namespace qxtest
