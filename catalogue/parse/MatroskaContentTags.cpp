// The file's own content tags from the Tags and Info elements that
// MatroskaHeaderRead holds, mapped to the INFO ids the module publishes.
#include "MatroskaHeaderRead.h"

#include "catalogue/parse/EbmlElement.h"
#include "catalogue/parse/MatroskaIds.h"

namespace {

using namespace matroska;

// Each INFO id from the first of its SimpleTag names the file has. Matroska's
// RATING is a listener's score, LAW_RATING the content rating IRTD holds;
// GStreamer writes COMMENTS for COMMENT.
const int kNames = 3;
struct TagMapping {
    char infoId[4];
    const char* names[kNames];
};
const TagMapping kMappings[] = {
    {{'I', 'N', 'A', 'M'}, {"TITLE", nullptr}},       {{'I', 'A', 'R', 'T'}, {"ARTIST", nullptr}},
    {{'I', 'C', 'O', 'P'}, {"COPYRIGHT", nullptr}},   {{'I', 'C', 'M', 'T'}, {"COMMENT", "COMMENTS", "DESCRIPTION"}},
    {{'I', 'R', 'T', 'D'}, {"LAW_RATING", nullptr}},  {{'I', 'M', 'I', 'U'}, {"URL", nullptr}},
    {{'I', 'M', 'I', 'T'}, {"SYNOPSIS", "SUMMARY"}},
};
const int kMappingCount = sizeof kMappings / sizeof kMappings[0];
const int kTitleMapping = 0;
// The Info's Title stands after the names of INAM.
const int kInfoTitleRank = kNames;
const int kRanks = kNames + 1;

struct Text {
    const uint8_t* data = nullptr;
    size_t length = 0;
};

// Tag names compare without regard to ASCII case: writers should use upper case.
bool NameIs(const EbmlElement& name, const char* expected)
{
    size_t length = EbmlTextLength(name);
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = name.data[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<uint8_t>(c - 'a' + 'A');
        if (expected[i] == '\0' || c != static_cast<uint8_t>(expected[i]))
            return false;
    }
    return expected[length] == '\0';
}

// A Tag without Targets, or whose Targets name the whole (type 50) and no
// track, edition, chapter or attachment (UID 0 means all of them).
bool TargetsWholeFile(const EbmlElement& tag)
{
    EbmlChildren children(tag);
    EbmlElement child;
    while (children.Next(&child)) {
        if (child.id != kTargets)
            continue;
        uint64_t type = kTargetTypeWhole;
        bool hasType = false;
        EbmlChildren targets(child);
        EbmlElement target;
        while (targets.Next(&target)) {
            uint64_t uid = 0;
            if (target.id == kTargetTypeValue && !hasType)
                hasType = EbmlUnsigned(target, kTargetTypeWhole, &type);
            else if ((target.id == kTagTrackUid || target.id == kTagEditionUid || target.id == kTagChapterUid ||
                      target.id == kTagAttachmentUid) &&
                     (!EbmlUnsigned(target, 0, &uid) || uid != 0))
                return false;
        }
        return type == kTargetTypeWhole;
    }
    return true;
}

void NoteSimpleTag(const EbmlElement& simpleTag, Text found[][kRanks])
{
    EbmlElement name = {}, value = {};
    bool hasName = false, hasValue = false;
    EbmlChildren fields(simpleTag);
    EbmlElement field;
    while (fields.Next(&field)) {
        if (field.id == kTagName && !hasName) {
            name = field;
            hasName = true;
        } else if (field.id == kTagString && !hasValue) {
            value = field;
            hasValue = true;
        }
    }
    size_t length = hasValue ? EbmlTextLength(value) : 0;
    if (!hasName || length == 0)
        return;
    for (int m = 0; m < kMappingCount; ++m)
        for (int rank = 0; rank < kNames; ++rank) {
            const char* expected = kMappings[m].names[rank];
            if (expected && !found[m][rank].data && NameIs(name, expected)) {
                found[m][rank].data = value.data;
                found[m][rank].length = length;
            }
        }
}

}  // namespace

void MatroskaHeaderRead::ReportContentTags(ContentTagFound onTag, void* context) const
{
    if (!m_tracks || !onTag)
        return;
    Text found[kMappingCount][kRanks];
    if (m_tags) {
        EbmlChildren tags(m_tags, m_tagsBytes);
        EbmlElement tag;
        while (tags.Next(&tag)) {
            if (tag.id != kTag || !TargetsWholeFile(tag))
                continue;
            EbmlChildren children(tag);
            EbmlElement child;
            while (children.Next(&child))
                if (child.id == kSimpleTag)
                    NoteSimpleTag(child, found);
        }
    }
    if (m_info) {
        EbmlChildren fields(m_info, m_infoBytes);
        EbmlElement field;
        while (fields.Next(&field))
            if (field.id == kTitle && EbmlTextLength(field) > 0) {
                found[kTitleMapping][kInfoTitleRank].data = field.data;
                found[kTitleMapping][kInfoTitleRank].length = EbmlTextLength(field);
                break;
            }
    }
    for (int m = 0; m < kMappingCount; ++m)
        for (int rank = 0; rank < kRanks; ++rank)
            if (found[m][rank].data) {
                onTag(context, kMappings[m].infoId, found[m][rank].data, found[m][rank].length);
                break;
            }
}
