#include "catalogue/TrackCatalogue.h"
#include "filter/SwitcherFilter.h"
#include "catalogue/AnsiText.h"
#include "catalogue/parse/AviHeaderWalk.h"
#include "catalogue/ContainerHeaders.h"
#include "catalogue/parse/StreamHeaderScan.h"
#include "platform/MediaType.h"
#include <cwchar>

namespace {

// Where the chunks cannot be walked, the stream headers are looked for in
// this many bytes at the start of the file.
const LONG kHeaderBytes = 4096;

// The benches' reference build reads the stream headers only in the file's
// first bytes, as the module did before it walked the chunks.
#ifdef QX_STREAM_HEADERS_BY_SCAN_ONLY
const bool kWalkTheChunks = false;
#else
const bool kWalkTheChunks = true;
#endif

void AppendAudioLanguage(void* context, int32_t audioOrdinal, uint16_t language)
{
    WCHAR name[32];
    WCHAR value[16];
    wsprintfW(name, L"INFO/IAS%d", static_cast<int>(audioOrdinal));
    wsprintfW(value, L"0x%x", static_cast<unsigned>(language));
    static_cast<CTrackCatalogue*>(context)->AppendInfoTag(name, lstrlenW(name), value, lstrlenW(value));
}

// The source's "Output" pin's reader, or null.
IAsyncReader* SourceReader(IBaseFilter* source)
{
    IPin* pin = nullptr;
    if (FAILED(source->FindPin(L"Output", &pin)) || !pin)
        return nullptr;
    IAsyncReader* reader = nullptr;
    HRESULT hr = pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader));
    pin->Release();
    return SUCCEEDED(hr) ? reader : nullptr;
}

// The file's length, or -1 when the reader cannot tell it.
LONGLONG FileLength(IAsyncReader* reader)
{
    LONGLONG total = 0, available = 0;
    if (FAILED(reader->Length(&total, &available)) || total < 0)
        return -1;
    return total;
}

// The file's first bytes: false when the read fails. Bytes the file does not
// fill stay zero.
bool ReadFileHead(IAsyncReader* reader, LONGLONG fileLength, BYTE* buffer, LONG* bytesRead)
{
    ZeroMemory(buffer, kHeaderBytes);
    *bytesRead = 0;
    // A short file is read to its end only: a reader may refuse a read past it.
    LONG length = kHeaderBytes;
    if (fileLength >= 0 && fileLength < kHeaderBytes)
        length = static_cast<LONG>(fileLength);
    HRESULT hr = length > 0 ? reader->SyncRead(0, length, buffer) : S_OK;
    if (FAILED(hr))
        return false;
    *bytesRead = length;
    return true;
}

// The walk's reads, each of them whole or failed.
bool ReadThroughReader(void* context, uint64_t position, uint32_t length, uint8_t* buffer)
{
    if (length > static_cast<uint32_t>(MAXLONG))
        return false;
    IAsyncReader* reader = static_cast<IAsyncReader*>(context);
    return reader->SyncRead(static_cast<LONGLONG>(position), static_cast<LONG>(length), buffer) == S_OK;
}

void KeepAudioStream(void* context, const AudioStreamFacts& facts)
{
    static_cast<CTrackCatalogue*>(context)->KeepAudioStream(facts, false);
}

void KeepContainerStream(void* context, const AudioStreamFacts& facts)
{
    static_cast<CTrackCatalogue*>(context)->KeepAudioStream(facts, true);
}

void KeepStreamName(void* context, int32_t audioOrdinal, const uint8_t* text, size_t length)
{
    static_cast<CTrackCatalogue*>(context)->KeepStreamName(static_cast<int>(audioOrdinal), text, length);
}

// A chunk of the file's INFO list as the tag "INFO/" and its code, kept for
// LoadInfoTags. Codes other than four printable characters are passed over.
void KeepFileInfo(void* context, const char id[4], const uint8_t* text, size_t length)
{
    WCHAR name[10] = L"INFO/";
    for (int i = 0; i < 4; ++i) {
        if (id[i] < 0x20 || id[i] > 0x7E)
            return;
        name[5 + i] = static_cast<WCHAR>(id[i]);
    }
    static_cast<CTrackCatalogue*>(context)->KeepFileInfo(name, 9, text, length);
}

void AppendDefaultTrack(CTrackCatalogue* catalogue, int32_t defaultOrdinal)
{
    if (defaultOrdinal <= 0)
        return;
    WCHAR value[16];
    wsprintfW(value, L"%d", static_cast<int>(defaultOrdinal));
    catalogue->AppendInfoTag(L"INFO/ICAS", 9, value, lstrlenW(value));
}

// The stream headers by the file's chunk structure, wherever they lie; a file
// that cannot be walked, or a reader that cannot tell the file's length, is
// scanned in its first bytes instead.
void LoadStreamHeaderTags(CTrackCatalogue* catalogue, IBaseFilter* source)
{
    IAsyncReader* reader = SourceReader(source);
    if (!reader)
        return;
    const LONGLONG length = FileLength(reader);
    AviByteSource file = {ReadThroughReader, reader, static_cast<uint64_t>(length)};
    AviHeaderWalk walk;
    if (kWalkTheChunks && length >= 0 && walk.Read(file)) {
        AppendDefaultTrack(catalogue, walk.ReportLanguages(AppendAudioLanguage, catalogue));
        walk.ReportAudioNames(KeepStreamName, catalogue);
        walk.ReportAudioStreams(KeepAudioStream, catalogue);
        walk.ReportInfo(file, KeepFileInfo, catalogue);
    } else {
        // Matroska, WebM, QuickTime and MP4 by their readers, known by the
        // file's first bytes; anything else is scanned for AVI stream headers.
        BYTE buffer[kHeaderBytes];
        LONG bytes = 0;
        if (ReadFileHead(reader, length, buffer, &bytes) &&
            !(kWalkTheChunks && length >= 0 &&
              ReadContainerHeaders(file, buffer, static_cast<size_t>(bytes), KeepContainerStream, KeepFileInfo,
                                   catalogue)))
            AppendDefaultTrack(catalogue,
                               ScanStreamHeaders(buffer, static_cast<size_t>(bytes), AppendAudioLanguage, catalogue));
    }
    reader->Release();
}

// The file source's current file, or null. The caller frees it with CoTaskMemFree.
LPOLESTR CurrentFile(IBaseFilter* filter)
{
    IFileSourceFilter* source = nullptr;
    if (FAILED(filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source))) || !source)
        return nullptr;
    LPOLESTR path = nullptr;
    AM_MEDIA_TYPE mt = {};
    HRESULT hr = source->GetCurFile(&path, &mt);
    source->Release();
    if (SUCCEEDED(hr))
        FreeMediaType(mt);
    if (FAILED(hr) || !path || !path[0]) {
        CoTaskMemFree(path);
        return nullptr;
    }
    return path;
}

}  // namespace

// The source path, wide first: the instance lookup reads the wide path of a
// filter whose ANSI path is not empty, so the ANSI path appears last, and its
// first character last of all.
// A path without an ANSI form would leave discovery looking as if it had
// found nothing: such a source is passed over, and false returned.
bool CTrackCatalogue::StoreSourcePath(LPOLESTR path)
{
    char ansi[TEXT_CHARS];
    if (WideToAnsi(path, ansi, TEXT_CHARS) == 0)
        return false;
    // Two threads may ask for pins, and so discover, at once: the first path
    // stored wins, and only its discovery goes on to the tags.
    if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&m_pwszSourcePath), path,
                                          nullptr) != nullptr)
        return false;
    lstrcpynA(m_szSourcePath + 1, ansi + 1, TEXT_CHARS - 1);
    MemoryBarrier();
    m_szSourcePath[0] = ansi[0];
    return true;
}

bool CTrackCatalogue::DiscoverSource()
{
    ASSERT_NOT_HELD(&m_csTags);  // discovery calls into the graph's filters
    IFilterGraph* graph = m_pFilter->Graph();
    if (!graph)
        return false;
    IEnumFilters* filters = nullptr;
    m_bInDiscovery = TRUE;
    HRESULT hr = graph->EnumFilters(&filters);
    m_bInDiscovery = FALSE;
    if (FAILED(hr) || !filters)
        return false;

    bool found = false;
    IBaseFilter* filter = nullptr;
    while (!found && filters->Next(1, &filter, nullptr) == S_OK) {
        if (!filter)
            break;
        LPOLESTR path = CurrentFile(filter);
        if (path) {
            // The path is the catalogue's from now on; its destructor frees it.
            found = StoreSourcePath(path);
            if (found)
                LoadStreamHeaderTags(this, filter);
            else
                CoTaskMemFree(path);
        }
        filter->Release();
        filter = nullptr;
    }
    filters->Release();
    return found;
}

