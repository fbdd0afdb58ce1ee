/*
 * Frees the tag records and the source path the catalogue owns.
 */
#include "catalogue/TrackCatalogue.h"

namespace {

void DeleteTags(CGenericList<CInfoTag>& tags)
{
    for (CInfoTag* tag : tags)
        delete tag;
    tags.RemoveAll();
}

}  // namespace

CTrackCatalogue::~CTrackCatalogue()
{
    DeleteTags(m_InfoTags);
    DeleteTags(m_StreamNames);
    DeleteTags(m_FileInfoTags);
    // GetCurFile allocated this path; null is ignored.
    CoTaskMemFree(m_pwszSourcePath);
}
