/*
 * Builds sample media types for tests, and compares and prints them. The builders fill a format
 * structure on the stack and pass it through WithFormat, which returns a CMediaType with its own
 * copy of the block. MediaTypesEqual decides with SameMediaType and, on a mismatch, puts both
 * types into the failure message through Describe.
 */
#include "tests/kit/MediaTypes.h"
#include <dshow.h>
#include <mmreg.h>
#include <cstdio>
#include <cstring>

namespace qxtest {

namespace {

CMediaType WithFormat(const GUID& major, const GUID& subtype, const GUID& formatType, const void* format,
                      ULONG formatSize, ULONG sampleSize)
{
    // This structure borrows the caller's format block and must not be freed with FreeMediaType.
    // The const_cast is there because pbFormat is not const.
    AM_MEDIA_TYPE mt = {};
    mt.majortype = major;
    mt.subtype = subtype;
    mt.formattype = formatType;
    mt.bFixedSizeSamples = TRUE;
    mt.lSampleSize = sampleSize;
    mt.cbFormat = formatSize;
    mt.pbFormat = static_cast<BYTE*>(const_cast<void*>(format));
    return CMediaType(mt);  // copies the format block into task memory
}

std::string GuidText(const GUID& g)
{
    if (g == GUID_NULL)
        return "null";
    if (g == MEDIATYPE_Audio)
        return "Audio";
    if (g == MEDIATYPE_Video)
        return "Video";
    if (g == MEDIASUBTYPE_PCM)
        return "PCM";
    if (g == FORMAT_WaveFormatEx)
        return "WaveFormatEx";
    if (g == FORMAT_VideoInfo)
        return "VideoInfo";
    // The text takes 24 characters. The last eight bytes of the GUID are left out, so two GUIDs
    // that differ only there print alike.
    char text[48];
    std::snprintf(text, sizeof(text), "{%08lX-%04X-%04X-...}", static_cast<unsigned long>(g.Data1), g.Data2,
                  g.Data3);
    return text;
}

}  // namespace

CMediaType PcmType(DWORD samplesPerSecond, WORD channels, WORD bitsPerSample)
{
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = samplesPerSecond;
    wfx.wBitsPerSample = bitsPerSample;
    // Bits are rounded up to whole bytes per channel: 16-bit stereo gives 23 / 8 = 2, times 2 = 4
    // bytes; 20-bit mono gives 27 / 8 = 3. At 44100 Hz the 4-byte block makes 176400 bytes per
    // second.
    wfx.nBlockAlign = static_cast<WORD>(channels * ((bitsPerSample + 7) / 8));
    wfx.nAvgBytesPerSec = samplesPerSecond * wfx.nBlockAlign;
    wfx.cbSize = 0;
    return WithFormat(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, &wfx, sizeof(wfx), wfx.nBlockAlign);
}

CMediaType FloatType(DWORD samplesPerSecond, WORD channels)
{
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = samplesPerSecond;
    wfx.wBitsPerSample = 32;
    // A 32-bit sample is 4 bytes, so stereo at 48000 Hz gives blocks of 8 bytes and 384000 bytes
    // per second.
    wfx.nBlockAlign = static_cast<WORD>(channels * 4);
    wfx.nAvgBytesPerSec = samplesPerSecond * wfx.nBlockAlign;
    return WithFormat(MEDIATYPE_Audio, MEDIASUBTYPE_IEEE_FLOAT, FORMAT_WaveFormatEx, &wfx, sizeof(wfx),
                      wfx.nBlockAlign);
}

CMediaType NonPcmType()
{
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_MPEG;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = 44100;
    // 24000 bytes are 192 kbit per second. Bits per sample stay 0, as usual for compressed audio,
    // and cbSize stays 0 because no MPEG fields follow the structure.
    wfx.nAvgBytesPerSec = 24000;
    wfx.nBlockAlign = 1;
    return WithFormat(MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1AudioPayload, FORMAT_WaveFormatEx, &wfx, sizeof(wfx), 1);
}

CMediaType VideoType()
{
    VIDEOINFOHEADER vih = {};
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = 16;
    vih.bmiHeader.biHeight = 16;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = BI_RGB;
    // 768 bytes. A row of 16 * 3 = 48 bytes is already a multiple of four, so the rows need no
    // padding.
    vih.bmiHeader.biSizeImage = 16 * 16 * 3;
    return WithFormat(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, &vih, sizeof(vih),
                      vih.bmiHeader.biSizeImage);
}

CMediaType BareType(const GUID& major, const GUID& subtype)
{
    return WithFormat(major, subtype, FORMAT_None, nullptr, 0, 1);
}

// The sample size and the fixed-size and temporal compression flags are not compared, so types
// that differ only there count as the same.
bool SameMediaType(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b)
{
    if (a.majortype != b.majortype || a.subtype != b.subtype || a.formattype != b.formattype ||
        a.cbFormat != b.cbFormat)
        return false;
    // Without format bytes the pointers do not matter and may be null. Past this point a null
    // pointer makes the types unequal.
    if (a.cbFormat == 0)
        return true;
    return a.pbFormat && b.pbFormat && std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0;
}

::testing::AssertionResult MediaTypesEqual(const AM_MEDIA_TYPE& expected, const AM_MEDIA_TYPE& actual)
{
    if (SameMediaType(expected, actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << Describe(expected) << ", got " << Describe(actual);
}

std::string Describe(const AM_MEDIA_TYPE& mt)
{
    std::string text = GuidText(mt.majortype) + "/" + GuidText(mt.subtype) + "/" + GuidText(mt.formattype);
    // 18 - 2 = 16 bytes: a block that ends before cbSize is accepted too, since the three fields
    // printed lie within the first 16. Shorter blocks fall to the byte count below.
    if (mt.formattype == FORMAT_WaveFormatEx && mt.cbFormat >= sizeof(WAVEFORMATEX) - sizeof(WORD) &&
        mt.pbFormat) {
        const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        char detail[64];
        std::snprintf(detail, sizeof(detail), " %lu Hz %u ch %u bit", static_cast<unsigned long>(wfx->nSamplesPerSec),
                      wfx->nChannels, wfx->wBitsPerSample);
        text += detail;
    } else {
        text += " (" + std::to_string(mt.cbFormat) + " format bytes)";
    }
    return text;
}

}  // namespace qxtest
