#include "filter/SwitcherFilter.h"
#include "catalogue/AnsiText.h"
#include "catalogue/FileText.h"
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

// Appends under the tag lock: readers on other threads walk the list under it.
// Not under m_csControl, which a switch holds while it waits for the graph,
// since discovery runs under the filter lock. A record that cannot be made is
// left out.
void AppendInfoTag(CSwitcherFilter* filter, const OLECHAR* name, UINT nameLength, const OLECHAR* value,
                   UINT valueLength)
{
    CInfoTag* tag = CInfoTag::Create(name, nameLength, value, valueLength);
    if (!tag)
        return;
    CAutoLock lock(&filter->m_csTags);
    if (!filter->m_InfoTags.AddTail(tag))
        delete tag;
}

void AppendInfoTag(CSwitcherFilter* filter, const WCHAR* name, const WCHAR* value)
{
    AppendInfoTag(filter, name, lstrlenW(name), value, lstrlenW(value));
}

void AppendAudioLanguage(void* context, int32_t audioOrdinal, uint16_t language)
{
    WCHAR name[32];
    WCHAR value[16];
    wsprintfW(name, L"INFO/IAS%d", static_cast<int>(audioOrdinal));
    wsprintfW(value, L"0x%x", static_cast<unsigned>(language));
    AppendInfoTag(static_cast<CSwitcherFilter*>(context), name, value);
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
    static_cast<CSwitcherFilter*>(context)->KeepAudioStream(facts, false);
}

void KeepContainerStream(void* context, const AudioStreamFacts& facts)
{
    static_cast<CSwitcherFilter*>(context)->KeepAudioStream(facts, true);
}

void KeepStreamName(void* context, int32_t audioOrdinal, const uint8_t* text, size_t length)
{
    static_cast<CSwitcherFilter*>(context)->KeepStreamName(static_cast<int>(audioOrdinal), text, length);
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
    BSTR value = DecodeFileText(text, length);
    CInfoTag* tag = CInfoTag::Create(name, 9, value, SysStringLen(value));
    SysFreeString(value);
    CSwitcherFilter* filter = static_cast<CSwitcherFilter*>(context);
    if (tag && !filter->m_FileInfoTags.AddTail(tag))
        delete tag;
}

void AppendDefaultTrack(CSwitcherFilter* filter, int32_t defaultOrdinal)
{
    if (defaultOrdinal <= 0)
        return;
    WCHAR value[16];
    wsprintfW(value, L"%d", static_cast<int>(defaultOrdinal));
    AppendInfoTag(filter, L"INFO/ICAS", value);
}

// The stream headers by the file's chunk structure, wherever they lie; a file
// that cannot be walked, or a reader that cannot tell the file's length, is
// scanned in its first bytes instead.
void LoadStreamHeaderTags(CSwitcherFilter* filter, IBaseFilter* source)
{
    IAsyncReader* reader = SourceReader(source);
    if (!reader)
        return;
    const LONGLONG length = FileLength(reader);
    AviByteSource file = {ReadThroughReader, reader, static_cast<uint64_t>(length)};
    AviHeaderWalk walk;
    if (kWalkTheChunks && length >= 0 && walk.Read(file)) {
        AppendDefaultTrack(filter, walk.ReportLanguages(AppendAudioLanguage, filter));
        walk.ReportAudioNames(KeepStreamName, filter);
        walk.ReportAudioStreams(KeepAudioStream, filter);
        walk.ReportInfo(file, KeepFileInfo, filter);
    } else {
        // Matroska, WebM, QuickTime and MP4 by their readers, known by the
        // file's first bytes; anything else is scanned for AVI stream headers.
        BYTE buffer[kHeaderBytes];
        LONG bytes = 0;
        if (ReadFileHead(reader, length, buffer, &bytes) &&
            !(kWalkTheChunks && length >= 0 &&
              ReadContainerHeaders(file, buffer, static_cast<size_t>(bytes), KeepContainerStream, KeepFileInfo,
                                   filter)))
            AppendDefaultTrack(filter,
                               ScanStreamHeaders(buffer, static_cast<size_t>(bytes), AppendAudioLanguage, filter));
    }
    reader->Release();
}

// A property value as text. Values of other types are converted where OLE
// can; what cannot be converted is skipped.
bool AsText(VARIANT* value)
{
    if (V_VT(value) == VT_BSTR)
        return true;
    return SUCCEEDED(VariantChangeType(value, value, VARIANT_ALPHABOOL, VT_BSTR));
}

// Every property the bag lists, in its order, as a tag; returns how many.
int AppendPropertyBagTags(CSwitcherFilter* filter, IMediaPropertyBag* bag)
{
    int published = 0;
    for (ULONG i = 0;; ++i) {
        VARIANT name, value;
        VariantInit(&name);
        VariantInit(&value);
        if (bag->EnumProperty(i, &name, &value) != S_OK) {
            VariantClear(&name);
            VariantClear(&value);
            return published;
        }
        if (AsText(&name) && AsText(&value)) {
            BSTR n = V_BSTR(&name);
            BSTR v = V_BSTR(&value);
            AppendInfoTag(filter, n, SysStringLen(n), v, SysStringLen(v));
            ++published;
        }
        VariantClear(&name);
        VariantClear(&value);
    }
}

// The source path, wide first: the instance lookup reads the wide path of a
// filter whose ANSI path is not empty, so the ANSI path appears last, and its
// first character last of all.
// A path without an ANSI form would leave discovery looking as if it had
// found nothing: such a source is passed over, and false returned.
bool StoreSourcePath(CSwitcherFilter* filter, LPOLESTR path)
{
    char ansi[TEXT_CHARS];
    if (WideToAnsi(path, ansi, TEXT_CHARS) == 0)
        return false;
    // Two threads may ask for pins, and so discover, at once: the first path
    // stored wins, and only its discovery goes on to the tags.
    if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&filter->m_pwszSourcePath), path,
                                          nullptr) != nullptr)
        return false;
    lstrcpynA(filter->m_szSourcePath + 1, ansi + 1, TEXT_CHARS - 1);
    MemoryBarrier();
    filter->m_szSourcePath[0] = ansi[0];
    return true;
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

bool CSwitcherFilter::DiscoverSource()
{
    ASSERT_NOT_HELD(&m_csTags);  // discovery calls into the graph's filters
    if (!m_pGraph)
        return false;
    IEnumFilters* filters = nullptr;
    m_bInDiscovery = TRUE;
    HRESULT hr = m_pGraph->EnumFilters(&filters);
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
            // The path is the filter's from now on; the destructor frees it.
            found = StoreSourcePath(this, path);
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

void CSwitcherFilter::LoadInfoTags()
{
    if (!m_pGraph)
        return;
    IEnumFilters* filters = nullptr;
    m_bInDiscovery = TRUE;
    HRESULT hr = m_pGraph->EnumFilters(&filters);
    m_bInDiscovery = FALSE;
    if (FAILED(hr))
        filters = nullptr;

    int published = 0;
    IBaseFilter* filter = nullptr;
    while (filters && filters->Next(1, &filter, nullptr) == S_OK && filter) {
        IPersistMediaPropertyBag* persist = nullptr;
        ISwitcherControl* switcher = nullptr;
        IMediaPropertyBag* bag = nullptr;
        if (FAILED(filter->QueryInterface(IID_IPersistMediaPropertyBag, reinterpret_cast<void**>(&persist))))
            persist = nullptr;
        // A stream switcher publishes nothing of the file's own.
        if (persist && SUCCEEDED(filter->QueryInterface(IID_ISwitcherControl, reinterpret_cast<void**>(&switcher))) &&
            switcher) {
            switcher->Release();
            persist->Release();
            persist = nullptr;
        }
        if (persist &&
            SUCCEEDED(CoCreateInstance(CLSID_MediaPropertyBag, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                       IID_IMediaPropertyBag, reinterpret_cast<void**>(&bag))) &&
            bag) {
            if (SUCCEEDED(persist->Save(bag, FALSE, FALSE)))
                published += AppendPropertyBagTags(this, bag);
            bag->Release();
        }
        if (persist)
            persist->Release();
        filter->Release();
        filter = nullptr;
    }
    if (filters)
        filters->Release();

    // Where no filter publishes a single tag (none can, or the media property
    // bag class is missing, as under Wine), the file's own INFO list stands in.
    if (published == 0) {
        for (CInfoTag* tag : m_FileInfoTags)
            AppendInfoTag(this, tag->bstrName, SysStringLen(tag->bstrName), tag->bstrValue,
                          SysStringLen(tag->bstrValue));
    }
    for (CInfoTag* tag : m_FileInfoTags)
        delete tag;
    m_FileInfoTags.RemoveAll();
}

HRESULT CSwitcherFilter::FindInfoTag(WCHAR* name, BSTR* value)
{
    if (!name)
        return E_POINTER;
    // An append may grow the list's storage under a walk that is not locked.
    CAutoLock lock(&m_csTags);
    for (CInfoTag* tag : m_InfoTags) {
        if (wcscmp(tag->bstrName, name) != 0)
            continue;
        if (value) {
            *value = SysAllocString(tag->bstrValue);
            return *value ? S_OK : E_OUTOFMEMORY;
        }
        // The copying form writes into a text buffer of the usual size: a longer
        // value is cut to fit, never inside a surrogate pair.
        lstrcpynW(name, tag->bstrValue, TEXT_CHARS);
        int length = lstrlenW(name);
        if (length == TEXT_CHARS - 1 && IS_HIGH_SURROGATE(name[length - 1]))
            name[length - 1] = L'\0';
        return S_OK;
    }
    return VFW_E_NOT_FOUND;
}

// Records are never removed or changed while the filter lives, so one handed
// out stays valid after the lock is left.
CInfoTag* CSwitcherFilter::InfoTagAt(int position)
{
    CAutoLock lock(&m_csTags);
    return m_InfoTags.Get(position);
}
