#include "MatroskaHeaderRead.h"

MatroskaHeaderRead::~MatroskaHeaderRead() { Reset(); }

void MatroskaHeaderRead::Reset()
{
    delete[] m_tracks;
    delete[] m_tags;
    delete[] m_info;
    m_tracks = m_tags = m_info = nullptr;
    m_tracksBytes = m_tagsBytes = m_infoBytes = 0;
}

bool MatroskaHeaderRead::LooksLikeMatroska(const uint8_t*, size_t) { return false; }

bool MatroskaHeaderRead::Read(const ByteSource&)
{
    Reset();
    return false;
}

int32_t MatroskaHeaderRead::ReportAudioStreams(AudioStreamFound, void*) const { return 0; }

void MatroskaHeaderRead::ReportContentTags(ContentTagFound, void*) const {}
