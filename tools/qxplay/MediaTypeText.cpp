/*
 * Builds short descriptions of media types for printed output. A type becomes its major type and
 * subtype, named from two tables or else shown as a tag, a FOURCC or a GUID, and audio and video
 * types with a usable format block get their key figures added. The format block is read only
 * after its kind, pointer and size have been checked. WaveFormatText and SameWaveFormat work on a
 * bare wave format, whose validity is up to the caller.
 */
#include "MediaTypeText.h"

#include <cstdio>

#include "Text.h"

namespace qxplay {

namespace {

struct NamedGuid {
    const GUID* guid;
    const char* name;
};

const NamedGuid g_MajorTypes[] = {
    {&MEDIATYPE_Audio, "Audio"},   {&MEDIATYPE_Video, "Video"},
    {&MEDIATYPE_Stream, "Stream"}, {&MEDIATYPE_Text, "Text"},
    {&MEDIATYPE_Midi, "Midi"},     {&MEDIATYPE_Interleaved, "Interleaved"},
};

const NamedGuid g_SubTypes[] = {
    {&MEDIASUBTYPE_PCM, "PCM"},       {&MEDIASUBTYPE_IEEE_FLOAT, "IEEE float"},
    {&MEDIASUBTYPE_RGB24, "RGB24"},   {&MEDIASUBTYPE_RGB32, "RGB32"},
    {&MEDIASUBTYPE_RGB565, "RGB565"}, {&MEDIASUBTYPE_RGB555, "RGB555"},
    {&MEDIASUBTYPE_RGB8, "RGB8"},     {&MEDIASUBTYPE_YUY2, "YUY2"},
    {&MEDIASUBTYPE_YV12, "YV12"},     {&MEDIASUBTYPE_IYUV, "IYUV"},
    {&MEDIASUBTYPE_Avi, "AVI"},       {&MEDIASUBTYPE_WAVE, "WAVE"},
    {&MEDIASUBTYPE_NULL, "any"},
};

// Taking the array by reference lets the compiler supply its length. Null means not listed, and
// each caller has its own fallback.
template <size_t N>
const char* Lookup(const NamedGuid (&table)[N], const GUID& guid) {
    for (const NamedGuid& entry : table)
        if (*entry.guid == guid) return entry.name;
    return nullptr;
}

// Subtypes of the form XXXXXXXX-0000-0010-8000-00AA00389B71 carry a FOURCC or a wave format tag.
std::string SubTypeText(const GUID& subtype) {
    if (const char* name = Lookup(g_SubTypes, subtype)) return name;
    GUID base = subtype;
    // With the first field cleared, one comparison covers the fixed remainder of the GUID.
    base.Data1 = 0;
    const GUID fourccBase = {0, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    if (base == fourccBase) {
        char buf[32];
        // Wave format tags are 16 bits wide, so a larger value must be a FOURCC. A first field of
        // 0x55 gives "wave tag 0x0055".
        if (subtype.Data1 <= 0xffff) {
            std::snprintf(buf, sizeof buf, "wave tag 0x%04lX", static_cast<unsigned long>(subtype.Data1));
            return buf;
        }
        char code[5] = {};
        // The first character sits in the lowest byte: 0x47504A4D is read as 4D, 4A, 50, 47 and
        // gives "MJPG". Unprintable bytes become question marks, and the fifth, zeroed element
        // ends the string.
        for (int i = 0; i < 4; ++i) {
            char c = static_cast<char>((subtype.Data1 >> (8 * i)) & 0xff);
            code[i] = (c >= 0x20 && c < 0x7f) ? c : '?';
        }
        return code;
    }
    return GuidText(subtype);
}

}  // namespace

std::string WaveFormatText(const WAVEFORMATEX& wave) {
    char buf[96];
    // Only plain PCM is named; a format with tag 3 starts with "wave tag 0x0003" instead.
    const char* encoding = wave.wFormatTag == WAVE_FORMAT_PCM ? "PCM" : nullptr;
    if (encoding)
        std::snprintf(buf, sizeof buf, "%s %lu Hz, %u ch, %u bit", encoding,
                      static_cast<unsigned long>(wave.nSamplesPerSec), wave.nChannels, wave.wBitsPerSample);
    else
        std::snprintf(buf, sizeof buf, "wave tag 0x%04X %lu Hz, %u ch, %u bit", wave.wFormatTag,
                      static_cast<unsigned long>(wave.nSamplesPerSec), wave.nChannels, wave.wBitsPerSample);
    return buf;
}

// Block alignment counts as well, while the byte rate, cbSize and any extra format bytes are
// ignored.
bool SameWaveFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.wFormatTag == b.wFormatTag && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.nChannels == b.nChannels && a.wBitsPerSample == b.wBitsPerSample &&
           a.nBlockAlign == b.nBlockAlign;
}

std::string MediaTypeText(const AM_MEDIA_TYPE& type) {
    const char* major = Lookup(g_MajorTypes, type.majortype);
    std::string text = major ? major : GuidText(type.majortype);
    text += "/" + SubTypeText(type.subtype);

    // The smallest block accepted is 18 - 2 = 16 bytes, a PCMWAVEFORMAT without cbSize. The fields
    // read below all lie within it.
    if (type.majortype == MEDIATYPE_Audio && type.formattype == FORMAT_WaveFormatEx && type.pbFormat &&
        type.cbFormat >= sizeof(WAVEFORMATEX) - sizeof(WORD)) {
        const WAVEFORMATEX* wave = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
        char buf[64];
        std::snprintf(buf, sizeof buf, " %lu Hz, %u ch, %u bit", static_cast<unsigned long>(wave->nSamplesPerSec),
                      wave->nChannels, wave->wBitsPerSample);
        text += buf;
    } else if (type.majortype == MEDIATYPE_Video && type.formattype == FORMAT_VideoInfo && type.pbFormat &&
               type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const VIDEOINFOHEADER* video = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        char buf[64];
        // The height is printed with its sign, so a top-down RGB bitmap shows as 32x-24.
        std::snprintf(buf, sizeof buf, " %ldx%ld", static_cast<long>(video->bmiHeader.biWidth),
                      static_cast<long>(video->bmiHeader.biHeight));
        text += buf;
    }
    return text;
}

}  // namespace qxplay
