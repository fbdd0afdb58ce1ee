// What finding the audio tracks of a QuickTime file costs when its moov lies
// at the end: the QuickTime reader on a file of 2 GiB against the same on a
// file of 2 MiB, both read through the file system as the module reads a
// file. Both files are made here, sparse: an ftyp, an mdat with a 64-bit size
// covering the media data, and a moov of three named sound tracks with the
// sample tables that a film of that length has (a 4-byte size and offset for
// every 2 KiB of media data: 8 MiB of tables for 2 GiB). The work must read
// at most 1 MiB of either file and find the same tracks.
#include "bench/BenchKit.h"
#include "catalogue/parse/QuickTimeHeaderRead.h"
#include "tests/kit/IsoBoxes.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace qxbench;
namespace iso = qxtest::iso;

namespace {

const char* kName = "QuickTime discovery, moov at the end: 2 GiB file vs 2 MiB file";
const uint64_t kBytesPerSample = 2048;
const uint64_t kMaxBytesRead = 1u << 20;

// A sample table box: version and flags, then 'count' 32-bit entries after
// the given leading fields.
iso::Bytes Table(const char* type, const iso::Bytes& fields, uint64_t count)
{
    iso::Bytes data = fields;
    iso::Put32(data, static_cast<uint32_t>(count));
    data.resize(data.size() + count * 4, 0x11);
    return iso::FullBox(type, 0, 0, data);
}

iso::Bytes SoundTrack(uint32_t id, const char* language, const std::string& name, uint32_t rate, uint64_t samples)
{
    using namespace iso;
    Bytes stts;
    Put32(stts, 1);
    Put32(stts, static_cast<uint32_t>(samples));
    Put32(stts, 1024);
    Bytes stsc;
    Put32(stsc, 1);
    Put32(stsc, 1);
    Put32(stsc, 1);
    Put32(stsc, 1);
    Bytes tables = Cat({Stsd(SoundEntry("sowt", rate, 2, 16)), FullBox("stts", 0, 0, stts),
                        FullBox("stsc", 0, 0, stsc), Table("stsz", Bytes(4, 0), samples), Table("stco", {}, samples)});
    Bytes minf = Box("minf", Cat({FullBox("smhd", 0, 0, Bytes(4, 0)), Box("stbl", tables)}));
    Bytes mdia = Box("mdia", Cat({Mdhd(PackedLanguage(language)), Hdlr("soun", "SoundHandler"), minf}));
    return Box("trak", Cat({Tkhd(id, id == 1 ? 3 : 2, 1), mdia, Box("udta", Box("name", Bytes(name.begin(), name.end())))}));
}

iso::Bytes Movie(uint64_t fileBytes)
{
    using namespace iso;
    uint64_t samples = fileBytes / kBytesPerSample / 3;
    Bytes tags = Box("udta", Meta(Cat({Item("\xa9nam", "A film"), Item("\xa9" "ART", "Someone")})));
    return Box("moov", Cat({SoundTrack(1, "eng", "English", 44100, samples), SoundTrack(2, "fra", "Fran\xc3\xa7" "ais", 48000, samples),
                            SoundTrack(3, "deu", "Kommentar", 22050, samples), tags}));
}

std::wstring BenchFolder()
{
    WCHAR root[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"QX_BUILD", root, MAX_PATH);
    std::wstring folder = length == 0 || length >= MAX_PATH ? std::wstring(L".") : std::wstring(L"Z:") + root;
    folder += L"\\bench-files";
    for (wchar_t& c : folder)
        if (c == L'/')
            c = L'\\';
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool WriteAt(HANDLE file, uint64_t position, const iso::Bytes& bytes)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(position);
    DWORD written = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
           WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// ftyp, mdat to the moov, moov: 'fileBytes' long, the media data never written.
bool MakeFile(const std::wstring& path, uint64_t fileBytes, std::string* why)
{
    iso::Bytes movie = Movie(fileBytes);
    iso::Bytes head = iso::Ftyp("qt  ");
    uint64_t moovAt = fileBytes - movie.size();
    uint64_t mdatAt = head.size();
    iso::Put32(head, 1);
    iso::PutText(head, "mdat");
    iso::Put64(head, moovAt - mdatAt);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *why = "cannot create the bench's file";
        return false;
    }
    bool written = WriteAt(file, 0, head) && WriteAt(file, moovAt, movie);
    if (!CloseHandle(file) || !written) {
        *why = "cannot write the bench's file";
        return false;
    }
    return true;
}

struct OpenFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    uint64_t length = 0;
    uint64_t bytesRead = 0;
    long reads = 0;

    static bool Read(void* context, uint64_t position, uint32_t length, uint8_t* buffer)
    {
        OpenFile* self = static_cast<OpenFile*>(context);
        ++self->reads;
        self->bytesRead += length;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(position);
        DWORD got = 0;
        return SetFilePointerEx(self->handle, at, nullptr, FILE_BEGIN) &&
               ReadFile(self->handle, buffer, length, &got, nullptr) && got == length;
    }
    ByteSource Source() { return {Read, this, length}; }

    bool Open(const std::wstring& path)
    {
        handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER size;
        if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &size))
            return false;
        length = static_cast<uint64_t>(size.QuadPart);
        return true;
    }
    ~OpenFile()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

const char kExpected[] = "English/eng/44100 Fran\xc3\xa7" "ais/fra/48000 Kommentar/deu/22050 ";

// One discovery: false when it did not find the three tracks, or read more than allowed.
bool Discover(OpenFile& file, std::string* why)
{
    file.bytesRead = 0;
    file.reads = 0;
    QuickTimeHeaderRead reader;
    if (!reader.Read(file.Source())) {
        *why = "the reader refused the file";
        return false;
    }
    std::string found;
    reader.ReportAudioStreams(
        [](void* context, const AudioStreamFacts& f) {
            *static_cast<std::string*>(context) += std::string(reinterpret_cast<const char*>(f.name), f.nameLength) +
                                                    "/" + std::string(f.language, f.languageLength) + "/" +
                                                    std::to_string(f.sampleRate) + " ";
        },
        &found);
    if (found != kExpected) {
        *why = "the tracks found differ: " + found;
        return false;
    }
    if (file.bytesRead > kMaxBytesRead) {
        *why = Format("%llu bytes read", static_cast<unsigned long long>(file.bytesRead));
        return false;
    }
    return true;
}

// The figure, measured on the two files; 1 when it could not be.
int Measure(const std::wstring& large, const std::wstring& small)
{
    OpenFile largeFile, smallFile;
    if (!largeFile.Open(large) || !smallFile.Open(small)) {
        PrintFigure(FailedFigure(kName, Aim::AtMost(1.2), "cannot open the bench's files"));
        return 1;
    }
    std::string failure;
    Comparison c("discoveries", "discovery");
    int big = c.Add("2 GiB", [&](long n) {
        for (long i = 0; i < n; ++i)
            if (!Discover(largeFile, &failure))
                return false;
        return true;
    });
    int reference = c.Add("2 MiB", [&](long n) {
        for (long i = 0; i < n; ++i)
            if (!Discover(smallFile, &failure))
                return false;
        return true;
    });
    std::string why;
    if (!c.Run(RunSettings::FromEnvironment(), &why)) {
        PrintFigure(FailedFigure(kName, Aim::AtMost(1.2), why + (failure.empty() ? "" : ": " + failure)));
        return 1;
    }
    Figure figure = c.MakeFigure(kName, big, reference, Aim::AtMost(1.2));
    figure.detail += Format("; read per discovery: 2 GiB %ld reads, %llu bytes; 2 MiB %ld reads, %llu bytes",
                            largeFile.reads, static_cast<unsigned long long>(largeFile.bytesRead), smallFile.reads,
                            static_cast<unsigned long long>(smallFile.bytesRead));
    PrintFigure(figure);
    return 0;
}

}  // namespace

int main()
{
    const std::wstring folder = BenchFolder();
    const std::wstring large = folder + L"\\moov-last-2GiB.mov";
    const std::wstring small = folder + L"\\moov-last-2MiB.mov";
    std::string why;
    int status = 1;
    if (MakeFile(large, 2ull << 30, &why) && MakeFile(small, 2ull << 20, &why))
        status = Measure(large, small);
    else
        PrintFigure(FailedFigure(kName, Aim::AtMost(1.2), why));
    // The files go; the large one holds 8 MiB of disk.
    DeleteFileW(large.c_str());
    DeleteFileW(small.c_str());
    return status;
}
