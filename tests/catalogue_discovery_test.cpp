// How the switcher learns about its source: the file reader it finds in its
// graph, the path that reader reports, the stream headers read by the file's
// chunk structure (or, where it cannot be walked, in its first 4096 bytes),
// the tags that the graph's filters publish through media property bags and,
// where none publishes any, the file's own INFO list; and hostile Matroska and
// QuickTime files, hand-made and cut from real muxers' files.
// test-fixture: real-muxer-files
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/CatalogueFixture.h"
#include "tests/kit/EbmlBuilder.h"
#include "tests/kit/HeaderBoundaries.h"
#include "tests/kit/IsoBoxes.h"
#include "tests/kit/RealMuxerFiles.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/TaskAllocatorSpy.h"
#include "tools/avi/AviWriter.h"
#include <cctype>
#include <fstream>
#include <map>

namespace qxtest {
namespace {

const wchar_t kMoviePath[] = L"C:\\Movies\\film.avi";

// The tags GetSourceProperty reports; absent ones have no entry.
struct ExpectedTag {
    const wchar_t* name;
    const wchar_t* value;  // null: the tag must not exist
};

struct HeaderCase {
    const char* label;
    bool hasVideo;
    WORD videoLanguage;
    std::vector<WORD> audio;
    std::vector<ExpectedTag> tags;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.label;
}

const HeaderCase kHeaderCases[] = {
    {"VideoSharesSecondLanguage", true, 0x407, {0x409, 0x407},
     {{L"INFO/IAS1", L"0x409"}, {L"INFO/IAS2", L"0x407"}, {L"INFO/ICAS", L"2"}}},
    {"ZeroWordMakesNoTag", false, 0, {0, 0x40C},
     {{L"INFO/IAS1", nullptr}, {L"INFO/IAS2", L"0x40c"}, {L"INFO/ICAS", nullptr}}},
    {"VideoWordZeroMakesNoDefault", true, 0, {0x409, 0x407},
     {{L"INFO/IAS1", L"0x409"}, {L"INFO/IAS2", L"0x407"}, {L"INFO/ICAS", nullptr}}},
    {"NoAudioLanguageMakesNoDefault", true, 0x409, {0, 0},
     {{L"INFO/IAS1", nullptr}, {L"INFO/IAS2", nullptr}, {L"INFO/ICAS", nullptr}}},
    {"FirstMatchingAudioHeaderIsTheDefault", true, 0x40C, {0x409, 0x40C, 0x40C},
     {{L"INFO/IAS3", L"0x40c"}, {L"INFO/ICAS", L"2"}}},
    {"VideoLanguageMatchingNoAudio", true, 0x410, {0x409, 0x407},
     {{L"INFO/IAS1", L"0x409"}, {L"INFO/ICAS", nullptr}}},
};

class StreamHeaderTags : public CatalogueTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(StreamHeaderTags, LanguagesOfTheHeadersBecomeTags)
{
    const HeaderCase& c = GetParam();
    ByteFileSourceOptions file;
    file.fileName = kMoviePath;
    file.bytes = MovieBytes(c.hasVideo, c.videoLanguage, c.audio);
    ASSERT_GT(file.bytes.size(), 4096u);
    ByteFileSource* source = AddFileSource(file);
    AddSwitcherAndQueryPins();

    for (const ExpectedTag& tag : c.tags) {
        std::wstring value = L"untouched";
        HRESULT hr = SourceProperty(tag.name, &value);
        if (tag.value) {
            EXPECT_HR(S_OK, hr) << tag.name;
            EXPECT_EQ(tag.value, value) << tag.name;
        } else {
            EXPECT_HR(VFW_E_NOT_FOUND, hr) << tag.name;
            EXPECT_EQ(L"untouched", value) << tag.name;
        }
    }
    // The headers are read, the movie data is not: past the header of the
    // movie list only chunk headers are read, and only a few reads are made.
    const std::vector<BYTE>& bytes = file.bytes;
    size_t movi = std::search(bytes.begin(), bytes.end(), "movi", "movi" + 4) - bytes.begin();
    ASSERT_LT(movi, bytes.size());
    ASSERT_FALSE(source->Reads().empty());
    EXPECT_LE(source->Reads().size(), 8u);
    for (const auto& read : source->Reads()) {
        if (read.first + read.second > static_cast<LONGLONG>(movi + 4)) {
            EXPECT_LE(read.second, 12) << "read at " << read.first;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, StreamHeaderTags, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.label); });

using SourceDiscovery = CatalogueTest;

TEST_F(SourceDiscovery, PathIsTheFileSourcesOwn)
{
    ByteFileSourceOptions file;
    file.fileName = kMoviePath;
    file.bytes = MovieBytes(false, 0, {0x409});
    AddFileSource(file);
    AddSwitcherAndQueryPins();

    LPCWSTR path = nullptr;
    ASSERT_HR(S_OK, Control()->GetSourceFileName(&path));
    ASSERT_NE(nullptr, path);
    EXPECT_STREQ(kMoviePath, path);
}

// The path string the file source hands out is the filter's: freed when the
// filter goes, and not before.
class SourcePathOwnership : public CatalogueTest {
protected:
    void TearDown() override
    {
        CatalogueTest::TearDown();
        EXPECT_TRUE(path_ && !spy_.IsOutstanding(path_)) << "the source path outlived the filter";
        spy_.Stop();
    }

    TaskAllocatorSpy& spy_ = TaskAllocatorSpy::Instance();
    const void* path_ = nullptr;
};

TEST_F(SourcePathOwnership, FreedWithTheFilter)
{
    ASSERT_HR(S_OK, spy_.Start());
    ByteFileSourceOptions file;
    file.fileName = kMoviePath;
    file.bytes = MovieBytes(false, 0, {0x409});
    AddFileSource(file);
    AddSwitcherAndQueryPins();
    LPCWSTR path = nullptr;
    ASSERT_HR(S_OK, Control()->GetSourceFileName(&path));
    path_ = path;
    ConnectTracks(1);
    EXPECT_TRUE(spy_.IsOutstanding(path_)) << "the source path is not the task allocator's, or is freed already";
    EXPECT_STREQ(kMoviePath, path);
}

// Headers that begin after the first 4096 bytes are read where the file's
// chunks can be walked; where they cannot, the first 4096 bytes are scanned as
// before. Either way the path is found and the file's own tags are loaded.
struct FarHeaderCase {
    const char* label;
    unsigned junk;           // bytes pushed before the stream lists
    bool breakTheStructure;  // a stream list claims more than its header list holds
    bool tagsExpected;
};

void PrintTo(const FarHeaderCase& c, std::ostream* os)
{
    *os << c.label;
}

const FarHeaderCase kFarHeaderCases[] = {
    {"FarHeadersWalked", 4096, false, true},
    {"VeryFarHeadersWalked", 200000, false, true},
    {"FarHeadersOfABrokenFileNotSeen", 4096, true, false},
    {"NearHeadersOfABrokenFileScanned", 0, true, true},
};

class FarHeaders : public CatalogueTest, public ::testing::WithParamInterface<FarHeaderCase> {};

TEST_P(FarHeaders, ReadByTheChunksOrScannedInTheFirstBytes)
{
    const FarHeaderCase& c = GetParam();
    RegisterBagClass();
    ByteFileSourceOptions file;
    file.fileName = kMoviePath;
    file.bytes = MovieBytes(true, 0x407, {0x409, 0x407}, c.junk);
    if (c.breakTheStructure) {
        auto strl = std::search(file.bytes.begin(), file.bytes.end(), "strl", "strl" + 4);
        ASSERT_NE(file.bytes.end(), strl);
        strl[-4] = 0xFF;  // the list's size, 4 bytes before its type
        strl[-3] = 0xFF;
    }
    AddFileSource(file);
    AddPublisher({TextTag(L"INFO/INAM", L"Far headers")});
    AddSwitcherAndQueryPins();

    std::wstring value;
    EXPECT_HR(c.tagsExpected ? S_OK : VFW_E_NOT_FOUND, SourceProperty(L"INFO/IAS1", &value));
    if (c.tagsExpected) {
        EXPECT_EQ(L"0x409", value);
    }
    EXPECT_HR(c.tagsExpected ? S_OK : VFW_E_NOT_FOUND, SourceProperty(L"INFO/ICAS", &value));
    if (c.tagsExpected) {
        EXPECT_EQ(L"2", value);
    }
    LPCWSTR path = nullptr;
    EXPECT_HR(S_OK, Control()->GetSourceFileName(&path));
    std::wstring title;
    EXPECT_HR(S_OK, SourceProperty(L"INFO/INAM", &title));
    EXPECT_EQ(L"Far headers", title);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FarHeaders, ::testing::ValuesIn(kFarHeaderCases),
                         [](const auto& info) { return std::string(info.param.label); });

// However long the file, and wherever it is cut, discovery asks no byte past
// the length the reader reports (the fixture counts such reads): a reader
// that refuses them still gives every header of a whole file.
struct CutCase {
    bool farHeaders;  // the stream lists pushed past the first 5000 bytes
    size_t size;      // where the file is cut; SIZE_MAX: whole
};

std::string CutLabel(const CutCase& c)
{
    return std::string(c.farHeaders ? "Far" : "Near") + (c.size == SIZE_MAX ? "Whole" : "CutAt" + std::to_string(c.size));
}

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << CutLabel(c);
}

std::vector<CutCase> CutCases()
{
    std::vector<CutCase> cases;
    for (size_t size : {size_t(0), size_t(1), size_t(11), size_t(12), size_t(100), size_t(300), size_t(600),
                        size_t(4095), size_t(4096), size_t(4097), SIZE_MAX})
        cases.push_back({false, size});
    for (size_t size : {size_t(4096), size_t(4200), size_t(5200), size_t(6000), SIZE_MAX})
        cases.push_back({true, size});
    return cases;
}

class FileLengths : public CatalogueTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(FileLengths, NoReadPastTheLength)
{
    const CutCase& c = GetParam();
    std::vector<BYTE> movie = MovieBytes(true, 0x407, {0, 0x407}, c.farHeaders ? 5000 : 0, {"Eins"},
                                         {{"INAM", "cut"}});
    ByteFileSourceOptions file;
    file.fileName = kMoviePath;
    file.bytes.assign(movie.begin(), movie.begin() + static_cast<ptrdiff_t>(std::min(c.size, movie.size())));
    file.refusesReadsPastEnd = true;
    ByteFileSource* source = AddFileSource(file);
    AddSwitcherAndQueryPins();
    ConnectTracks(1);

    LPCWSTR path = nullptr;
    EXPECT_HR(S_OK, Control()->GetSourceFileName(&path));
    EXPECT_EQ(0, source->ReadsPastLength());
    if (c.size == SIZE_MAX) {
        EXPECT_HR(S_OK, SourceProperty(L"INFO/ICAS", nullptr));
        EXPECT_EQ(L"Eins", InputNames().at(0));
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FileLengths, ::testing::ValuesIn(CutCases()),
                         [](const auto& info) { return CutLabel(info.param); });

struct ReaderCase {
    const char* label;
    const wchar_t* pinName;
    bool offersReader;
    bool headerTagsExpected;
};

void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.label;
}

// Only a pin called exactly "Output" with IAsyncReader is read; the path is
// found either way.
const ReaderCase kReaderCases[] = {
    {"OutputWithReader", L"Output", true, true},
    {"OtherPinName", L"Out", true, false},
    {"PinNameOtherCase", L"output", true, false},
    {"NoReader", L"Output", false, false},
};

class FileSourceReaders : public CatalogueTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(FileSourceReaders, PathFoundHeadersOnlyThroughOutputsReader)
{
    const ReaderCase& c = GetParam();
    ByteFileSourceOptions file;
    file.fileName = kMoviePath;
    file.bytes = MovieBytes(true, 0x407, {0x409, 0x407});
    file.pinName = c.pinName;
    file.offersReader = c.offersReader;
    AddFileSource(file);
    AddSwitcherAndQueryPins();

    LPCWSTR path = nullptr;
    EXPECT_HR(S_OK, Control()->GetSourceFileName(&path));
    EXPECT_HR(c.headerTagsExpected ? S_OK : VFW_E_NOT_FOUND, SourceProperty(L"INFO/IAS1", nullptr));
    EXPECT_HR(c.headerTagsExpected ? S_OK : VFW_E_NOT_FOUND, SourceProperty(L"INFO/ICAS", nullptr));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FileSourceReaders, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A file shorter than 4096 bytes: its headers are read, and the rest of the
// buffer, which the file does not fill, is not taken for more headers. The
// reader here cannot report the file's length, so the whole 4096 are asked for.
TEST_F(SourceDiscovery, ShortFileThroughAReaderThatHidesItsLength)
{
    std::vector<BYTE> movie = MovieBytes(true, 0x407, {0x409, 0x407});
    // The hdrl list, with both stream headers, lies in the first few hundred bytes.
    ByteFileSourceOptions file;
    file.fileName = kMoviePath;
    file.bytes.assign(movie.begin(), movie.begin() + 1000);
    file.reportsLength = false;
    ByteFileSource* source = AddFileSource(file);
    AddSwitcherAndQueryPins();

    std::wstring value;
    EXPECT_HR(S_OK, SourceProperty(L"INFO/IAS2", &value));
    EXPECT_EQ(L"0x407", value);
    EXPECT_HR(S_OK, SourceProperty(L"INFO/ICAS", &value));
    EXPECT_EQ(L"2", value);
    EXPECT_HR(VFW_E_NOT_FOUND, SourceProperty(L"INFO/IAS3", nullptr));
    ASSERT_EQ(1u, source->Reads().size());
}

// Discovery runs at every pin query until a file source reports a file: a
// reader that has no file yet is passed over, and found once it has one.
TEST_F(SourceDiscovery, RetriedUntilTheSourceHasAFile)
{
    ByteFileSourceOptions file;  // no file name: GetCurFile fails
    file.bytes = MovieBytes(true, 0x407, {0x409, 0x407});
    ByteFileSource* source = AddFileSource(file);
    AddSwitcherAndQueryPins();
    EXPECT_EQ(std::vector<std::wstring>({TrackName(1)}), InputNames());
    LPCWSTR path = nullptr;
    EXPECT_HR(VFW_E_NOT_FOUND, Control()->GetSourceFileName(&path));
    EXPECT_TRUE(source->Reads().empty());

    ComRef<IFileSourceFilter> fileSource;
    ASSERT_HR(S_OK, source->QueryInterface(IID_IFileSourceFilter, fileSource.PutVoid()));
    ASSERT_HR(S_OK, fileSource->Load(kMoviePath, nullptr));
    fileSource.Reset();
    SwitcherPinCount();  // the next pin query finds it

    EXPECT_HR(S_OK, Control()->GetSourceFileName(&path));
    EXPECT_HR(S_OK, SourceProperty(L"INFO/ICAS", nullptr));
    // Found once: later queries do not read again.
    size_t reads = source->Reads().size();
    SwitcherPinCount();
    EXPECT_EQ(reads, source->Reads().size());
    // The first input was named before the source was known and keeps its name.
    EXPECT_EQ(std::vector<std::wstring>({TrackName(1)}), InputNames());
}

TEST_F(SourceDiscovery, GraphWithoutFileSource)
{
    RegisterBagClass();
    AddPublisher({TextTag(L"INFO/INAM", L"Not loaded")});
    AddSwitcherAndQueryPins();
    ConnectTracks(2);

    LPCWSTR path = nullptr;
    EXPECT_HR(VFW_E_NOT_FOUND, Control()->GetSourceFileName(&path));
    // Tags are loaded only after a source has been found.
    BSTR title = nullptr;
    EXPECT_HR(VFW_E_NOT_FOUND, Content()->get_Title(&title));
    EXPECT_EQ(nullptr, title);
    EXPECT_EQ(std::vector<std::wstring>({TrackName(1), TrackName(2), TrackName(3)}), InputNames());
    EXPECT_EQ(std::vector<int>({1}), TracksHeard());
}

// A filter without pins that counts how often it is asked whether it reads a
// file, as discovery asks every filter of its graph.
class FileQuestionCounter : public CBaseFilter {
public:
    static ComRef<FileQuestionCounter> Create()
    {
        return ComRef<FileQuestionCounter>::Share(new (std::nothrow) FileQuestionCounter);
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IFileSourceFilter)
            InterlockedIncrement(&asked_);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
    LONG Asked() const { return asked_; }

private:
    FileQuestionCounter() : CBaseFilter(L"FileQuestionCounter", nullptr, &lock_, GUID_NULL) {}
    CCritSec lock_;
    volatile LONG asked_ = 0;
};

// The catalogue runs at pin queries and connections, never inside the
// switcher's own state changes: in a graph without a file source, where every
// pin query looks for one again, its Pause, Run and Stop, and its pins'
// Active and Inactive, ask no filter whether it reads a file.
TEST_F(SourceDiscovery, NotLookedForInsideTheSwitchersStateChanges)
{
    ComRef<FileQuestionCounter> counter = FileQuestionCounter::Create();
    ASSERT_TRUE(counter);
    ASSERT_HR(S_OK, Graph().Add(counter.Get(), L"Counter"));
    AddSwitcherAndQueryPins();
    ConnectTracks(2);
    const LONG built = counter->Asked();
    EXPECT_GT(built, 0);
    for (int round = 0; round < 3; ++round) {
        ASSERT_HR(S_OK, switcher_->Pause());
        ASSERT_HR(S_OK, switcher_->Run(0));
        ASSERT_HR(S_OK, switcher_->Stop());
    }
    EXPECT_EQ(built, counter->Asked());
    // A pin query still looks, since a file source may yet come.
    SwitcherPinCount();
    EXPECT_GT(counter->Asked(), built);
}

TEST_F(SourceDiscovery, SwitcherOutsideAGraphFindsNothing)
{
    EXPECT_EQ(2, SwitcherPinCount());
    EXPECT_EQ(std::vector<std::wstring>({TrackName(1)}), InputNames());
    LPCWSTR path = nullptr;
    EXPECT_HR(VFW_E_NOT_FOUND, Control()->GetSourceFileName(&path));
}

struct BadFileCase {
    const char* label;
    std::vector<BYTE> (*bytes)();
};

void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.label;
}

std::vector<BYTE> Garbage()
{
    std::vector<BYTE> bytes(10000);
    UINT state = 12345;
    for (BYTE& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<BYTE>(state >> 16);
    }
    return bytes;
}

// Garbage that is full of signatures with nonsense around them.
std::vector<BYTE> Signatures()
{
    std::vector<BYTE> bytes(5000, 0);
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
        memcpy(&bytes[at], (at / 4) % 2 ? "auds" : "strh", 4);
    return bytes;
}

const BadFileCase kBadFiles[] = {
    {"ZeroBytes", [] { return std::vector<BYTE>(); }},
    {"OneByte", [] { return std::vector<BYTE>(1, 's'); }},
    {"Garbage", Garbage},
    {"SignaturesOnly", Signatures},
};

class BadFiles : public CatalogueTest, public ::testing::WithParamInterface<BadFileCase> {};

// The filter keeps working with default names; every track can still play.
TEST_P(BadFiles, LeaveTheFilterWorkingWithDefaultNames)
{
    ByteFileSourceOptions file;
    file.fileName = kMoviePath;
    file.bytes = GetParam().bytes();
    AddFileSource(file);
    AddSwitcherAndQueryPins();
    ConnectTracks(2);

    LPCWSTR path = nullptr;
    EXPECT_HR(S_OK, Control()->GetSourceFileName(&path));
    EXPECT_HR(VFW_E_NOT_FOUND, SourceProperty(L"INFO/IAS1", nullptr));
    EXPECT_HR(VFW_E_NOT_FOUND, SourceProperty(L"INFO/ICAS", nullptr));
    EXPECT_EQ(std::vector<std::wstring>({TrackName(1), TrackName(2), TrackName(3)}), InputNames());
    EXPECT_EQ(std::vector<int>({1}), TracksHeard());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// Matroska, WebM, QuickTime and MP4 files that no muxer writes, read through
// the module's discovery in a graph: no crash, no hang, no read past the
// length the reader reports (the fixture counts them), and the filter keeps
// working: its tracks connect and play under sane names, and its menu answers
// for each of them. A file is read by what it holds, whatever its name says.
const wchar_t kMatroskaPath[] = L"C:\\Movies\\film.mkv";
const wchar_t kMp4Path[] = L"C:\\Movies\\film.mp4";
const DWORD kHostileCaseMs = 120000;

using ebml::Bytes;

// Two PCM tracks of the layout ConnectTracks offers, named Eins and Zwei.
Bytes MatroskaTracks()
{
    return ebml::Master(matroska::kTracks,
                        {ebml::AudioTrack(1, {ebml::Text(matroska::kName, "Eins"), ebml::AudioFormat(44100, 2, 16)}),
                         ebml::AudioTrack(2, {ebml::Text(matroska::kName, "Zwei"), ebml::AudioFormat(44100, 2, 16)})});
}

Bytes Matroska(const std::vector<Bytes>& children, bool unknownSize = false)
{
    return ebml::Cat({ebml::Header(), ebml::Segment(children, unknownSize)});
}

// 'depth' elements of 'id', each the only child of the one before, the
// innermost holding 'inner'; sizes in four bytes, built in one pass.
Bytes NestedElements(uint32_t outerId, uint32_t id, int depth, const Bytes& inner)
{
    Bytes idBytes = ebml::Id(id);
    size_t level = idBytes.size() + 4;
    size_t data = static_cast<size_t>(depth) * level + inner.size();
    Bytes nested;
    for (int i = 0; i < depth; ++i) {
        data -= level;
        nested.insert(nested.end(), idBytes.begin(), idBytes.end());
        Bytes s = ebml::Size(static_cast<uint64_t>(data), 4);
        nested.insert(nested.end(), s.begin(), s.end());
    }
    nested.insert(nested.end(), inner.begin(), inner.end());
    return ebml::Element(outerId, nested);
}

Bytes ManyMatroskaTracks(int count)
{
    Bytes entries;
    for (int i = 0; i < count; ++i) {
        Bytes entry = ebml::AudioTrack(static_cast<uint64_t>(i + 1));
        entries.insert(entries.end(), entry.begin(), entry.end());
    }
    return ebml::Element(matroska::kTracks, entries);
}

// A SeekHead whose entries point at 'positions' (each as a SeekHead).
Bytes SeekHeadTo(std::initializer_list<uint64_t> positions)
{
    Bytes seeks;
    for (uint64_t position : positions) {
        Bytes seek = ebml::Seek(matroska::kSeekHead, position);
        seeks.insert(seeks.end(), seek.begin(), seek.end());
    }
    return ebml::Element(matroska::kSeekHead, seeks);
}

// Two SeekHeads at the Segment's start, each pointing at itself and at the other.
Bytes LoopingSeekHeads()
{
    Bytes first = SeekHeadTo({0, 0});
    Bytes second = SeekHeadTo({0, first.size()});
    first = SeekHeadTo({0, first.size()});
    return ebml::Cat({first, second});
}

// The file's last bytes, at 2 GiB and more, hold what matters; the reader
// serves zeros in between.
const LONGLONG kFarLength = (LONGLONG(2) << 30) + 12345;

ByteFileSourceOptions FarMatroskaTracks()
{
    Bytes tracks = MatroskaTracks();
    Bytes header = ebml::Header();
    // Segment: SeekHead, then a Cluster that fills the gap, then the Tracks at the end.
    const size_t segmentHeader = ebml::Id(matroska::kSegment).size() + 8;
    uint64_t segmentData = static_cast<uint64_t>(kFarLength) - header.size() - segmentHeader;
    uint64_t tracksAt = segmentData - tracks.size();
    Bytes seekHead = ebml::Master(matroska::kSeekHead, {ebml::Seek(matroska::kTracks, tracksAt)});
    Bytes clusterHeader = ebml::Cat({ebml::Id(matroska::kCluster), ebml::Size(tracksAt - seekHead.size() - 4 - 8, 8)});
    ByteFileSourceOptions file;
    file.fileName = kMatroskaPath;
    file.bytes = ebml::Cat({header, ebml::Id(matroska::kSegment), ebml::Size(segmentData, 8), seekHead, clusterHeader});
    file.length = kFarLength;
    file.tail = tracks;
    return file;
}

Bytes Mp4Trak(uint32_t id, const std::string& name)
{
    return iso::Trak(iso::Tkhd(id, 3, 0), iso::Cat({iso::Mdhd(iso::PackedLanguage("deu")), iso::Hdlr("soun", name)}),
                     iso::Stsd(iso::SoundEntry("sowt", 44100, 2, 16)));
}

Bytes Mp4Moov(std::initializer_list<Bytes> more = {})
{
    Bytes moov = iso::Cat({Mp4Trak(1, "Eins"), Mp4Trak(2, "Zwei")});
    for (const Bytes& part : more)
        moov.insert(moov.end(), part.begin(), part.end());
    return iso::Box("moov", moov);
}

Bytes Mp4(const Bytes& moov)
{
    return iso::Cat({iso::Ftyp(), moov});
}

// A box header with any 32-bit size, and the bytes after it.
Bytes RawBox(uint32_t size, const char* type, const Bytes& data = {})
{
    Bytes b;
    iso::Put32(b, size);
    iso::PutText(b, std::string(type, 4));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Mp4WithSizePastTheEnd()
{
    Bytes moov = Mp4Moov();
    moov[0] = 0x7F;  // some 2 GiB past the few bytes there are
    return Mp4(moov);
}

Bytes Mp4WithHugeLargeSize()
{
    Bytes data;
    iso::Put64(data, ~uint64_t(0));
    return iso::Cat({iso::Ftyp(), RawBox(1, "mdat", data), Mp4Moov()});
}

Bytes Mp4WithHugeSampleCount()
{
    Bytes trak = iso::Trak(iso::Tkhd(1, 3, 0), iso::Cat({iso::Mdhd(iso::PackedLanguage("deu")), iso::Hdlr("soun", "Eins")}),
                           iso::Stsd(iso::SoundEntry("sowt", 44100, 2, 16), 0x80000000u));
    return Mp4(iso::Box("moov", trak));
}

// 100,000 tracks: the first two real, the rest empty boxes.
Bytes Mp4WithManyTracks()
{
    Bytes moov = iso::Cat({Mp4Trak(1, "Eins"), Mp4Trak(2, "Zwei")});
    for (int i = 0; i < 100000; ++i) {
        Bytes empty = iso::Box("trak", {});
        moov.insert(moov.end(), empty.begin(), empty.end());
    }
    return Mp4(iso::Box("moov", moov));
}

// 'depth' boxes of 'type', each the only child of the one before.
Bytes NestedBoxes(const char* type, int depth, const Bytes& inner)
{
    Bytes nested;
    uint32_t size = static_cast<uint32_t>(8 * depth + inner.size());
    for (int i = 0; i < depth; ++i, size -= 8) {
        Bytes header = RawBox(size, type);
        nested.insert(nested.end(), header.begin(), header.end());
    }
    nested.insert(nested.end(), inner.begin(), inner.end());
    return nested;
}

ByteFileSourceOptions FarMp4Moov()
{
    ByteFileSourceOptions file;
    file.fileName = kMp4Path;
    Bytes moov = Mp4Moov();
    Bytes mdat;
    iso::Put32(mdat, 1);
    iso::PutText(mdat, "mdat");
    uint64_t ftyp = iso::Ftyp().size();
    iso::Put64(mdat, static_cast<uint64_t>(kFarLength) - ftyp - moov.size());
    file.bytes = iso::Cat({iso::Ftyp(), mdat});
    file.length = kFarLength;
    file.tail = moov;
    return file;
}

ByteFileSourceOptions InFile(const wchar_t* path, const std::vector<BYTE>& bytes)
{
    ByteFileSourceOptions file;
    file.fileName = path;
    file.bytes = bytes;
    return file;
}

struct HostileCase {
    const char* label;
    ByteFileSourceOptions (*file)();
    // The first two inputs' names; empty: the default names, or the name of
    // this language where one is given.
    std::vector<std::wstring> names;
    LCID namedAfter = 0;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.label;
}

const std::vector<std::wstring> kReadNames = {L"Eins", L"Zwei"};

const HostileCase kHostileCases[] = {
    {"MatroskaWhole", [] { return InFile(kMatroskaPath, Matroska({MatroskaTracks()})); }, kReadNames},
    {"MatroskaTracksPastTheEnd",
     [] {
         Bytes tracks = MatroskaTracks();
         Bytes cut(tracks.begin(), tracks.end() - 5);
         return InFile(kMatroskaPath, ebml::Cat({ebml::Header(), ebml::Id(matroska::kSegment), ebml::Size(cut.size(), 8), cut}));
     },
     {}},
    {"MatroskaSegmentPastTheEnd",
     [] {
         return InFile(kMatroskaPath, ebml::Cat({ebml::Header(), ebml::Id(matroska::kSegment),
                                                 ebml::Size(uint64_t(1) << 50, 8), MatroskaTracks()}));
     },
     kReadNames},
    {"MatroskaChildPastItsParent",
     [] {
         Bytes name = ebml::Cat({ebml::Id(matroska::kName), ebml::Size(1000, 2), {'E'}});
         Bytes tracks = ebml::Element(matroska::kTracks, ebml::Element(matroska::kTrackEntry, name));
         return InFile(kMatroskaPath, Matroska({tracks}));
     },
     {}},
    {"MatroskaDeepSimpleTags",
     [] {
         Bytes tags = NestedElements(matroska::kTags, matroska::kSimpleTag, 100000, {});
         return InFile(kMatroskaPath, Matroska({tags, MatroskaTracks()}));
     },
     kReadNames},
    {"MatroskaDeepTrackEntries",
     [] { return InFile(kMatroskaPath, Matroska({NestedElements(matroska::kTracks, matroska::kTrackEntry, 100000, {})})); },
     {}},
    {"MatroskaDeepAudio",
     [] {
         Bytes tracks = ebml::Element(matroska::kTracks, NestedElements(matroska::kTrackEntry, matroska::kAudio, 100000, {}));
         return InFile(kMatroskaPath, Matroska({tracks}));
     },
     {}},
    // Nameless tracks of no language are English, as Matroska has it.
    {"Matroska100000Tracks", [] { return InFile(kMatroskaPath, Matroska({ManyMatroskaTracks(100000)})); }, {}, 0x409},
    {"MatroskaSeekHeadLoop", [] { return InFile(kMatroskaPath, Matroska({LoopingSeekHeads()})); }, {}},
    {"MatroskaSeekHeadLoopBeforeTracks",
     [] { return InFile(kMatroskaPath, Matroska({LoopingSeekHeads(), MatroskaTracks()})); }, kReadNames},
    {"MatroskaUnknownSizes",
     [] {
         Bytes tracks = ebml::UnknownSize(matroska::kTracks, ebml::AudioTrack(1, {ebml::Text(matroska::kName, "Eins")}));
         return InFile(kMatroskaPath, Matroska({tracks}, true));
     },
     {}},
    {"MatroskaUnknownSizeClusterBeforeTracks",
     [] {
         Bytes cluster = ebml::UnknownSize(matroska::kCluster, Bytes(100, 0xA3));
         return InFile(kMatroskaPath, Matroska({cluster, MatroskaTracks()}, true));
     },
     {}},
    {"MatroskaTracksAfter2GiB", FarMatroskaTracks, kReadNames},
    {"Mp4Whole", [] { return InFile(kMp4Path, Mp4(Mp4Moov())); }, kReadNames},
    {"Mp4SizePastTheEnd", [] { return InFile(kMp4Path, Mp4WithSizePastTheEnd()); }, {}},
    {"Mp4LargeSizePastTheEnd", [] { return InFile(kMp4Path, Mp4WithHugeLargeSize()); }, {}},
    {"Mp4SizeZeroToTheEnd",
     [] { return InFile(kMp4Path, iso::Cat({iso::Ftyp(), RawBox(0, "moov", Mp4Moov())})); }, {}},
    {"Mp4SizesBelowTheirHeaders",
     [] { return InFile(kMp4Path, iso::Cat({iso::Ftyp(), RawBox(4, "free"), Mp4Moov()})); }, {}},
    {"Mp4ChildPastItsParent",
     [] {
         Bytes moov = Mp4Moov();
         moov[8 + 3] = 0xF0;  // the first trak's size, within the moov's 32 bits
         return InFile(kMp4Path, Mp4(moov));
     },
     {}},
    {"Mp4SampleDescriptionCount2Pow31", [] { return InFile(kMp4Path, Mp4WithHugeSampleCount()); },
     {L"Eins", TrackName(2)}},
    {"Mp4100000Tracks", [] { return InFile(kMp4Path, Mp4WithManyTracks()); }, {}},
    {"Mp4DeepUserData",
     [] { return InFile(kMp4Path, Mp4(Mp4Moov({NestedBoxes("udta", 100000, {})}))); }, kReadNames},
    {"Mp4DeepTraks",
     [] { return InFile(kMp4Path, Mp4(iso::Box("moov", NestedBoxes("trak", 100000, {})))); }, {}},
    {"Mp4MoovAfter2GiB", FarMp4Moov, kReadNames},
    {"AviNamedMkv",
     [] { return InFile(kMatroskaPath, MovieBytes(false, 0, {0, 0}, 0, {"Eins", "Zwei"})); }, kReadNames},
    {"MatroskaNamedAvi", [] { return InFile(kMoviePath, Matroska({MatroskaTracks()})); }, kReadNames},
    {"Mp4NamedAvi", [] { return InFile(kMoviePath, Mp4(Mp4Moov())); }, kReadNames},
};

// What every hostile file ends with: two tracks connect under names that are
// not empty, and the menu answers for each of its entries.
class HostileFileTest : public CatalogueTest {
protected:
    std::vector<std::wstring> ConnectAndAskTheMenu()
    {
        ConnectTracks(2);
        std::vector<std::wstring> inputs = InputNames();
        EXPECT_EQ(3u, inputs.size());
        for (const std::wstring& name : inputs)
            EXPECT_FALSE(name.empty());
        ComRef<IAMStreamSelect> select = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
        EXPECT_TRUE(select);
        DWORD count = 0;
        if (select) {
            EXPECT_HR(S_OK, select->Count(&count));
        }
        EXPECT_GE(count, 2u);
        for (DWORD i = 0; i < count; ++i) {
            WCHAR* name = nullptr;
            LCID lcid = 0;
            DWORD flags = 0, group = 0;
            EXPECT_HR(S_OK, select->Info(static_cast<LONG>(i), nullptr, &flags, &lcid, &group, &name, nullptr, nullptr))
                << "entry " << i;
            EXPECT_NE(nullptr, name) << "entry " << i;
            CoTaskMemFree(name);
        }
        inputs.resize(2);
        return inputs;
    }
};

class HostileContainers : public HostileFileTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileContainers, ReadWithoutHarm)
{
    CaseWatchdog watchdog(std::string("HostileContainers.") + GetParam().label, kHostileCaseMs);
    ByteFileSourceOptions file = GetParam().file();
    file.refusesReadsPastEnd = true;
    ByteFileSource* source = AddFileSource(file);
    watchdog.Step("discovery");
    AddSwitcherAndQueryPins();
    LPCWSTR path = nullptr;
    EXPECT_HR(S_OK, Control()->GetSourceFileName(&path));
    // Discovery reads what the headers tell it to, not the zeros between them
    // in a file of 2 GiB: at most 1 MiB, or twice the bytes that are there.
    LONGLONG read = 0;
    for (const auto& at : source->Reads())
        read += at.second;
    EXPECT_LE(read, std::max<LONGLONG>(1 << 20, 2 * static_cast<LONGLONG>(file.bytes.size() + file.tail.size())));
    watchdog.Step("tracks");
    std::vector<std::wstring> names = GetParam().names;
    if (names.empty() && GetParam().namedAfter)
        names.assign(2, Widen(DisplayName(GetParam().namedAfter)));
    else if (names.empty())
        names = {TrackName(1), TrackName(2)};
    EXPECT_EQ(names, ConnectAndAskTheMenu());
    watchdog.Step("play");
    EXPECT_EQ(std::vector<int>({1}), TracksHeard());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, HostileContainers, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Real muxers' files cut at every header boundary (the start of each element
// or box, one byte into its header, the start of its data, its end; the media
// data not entered) and at a stride through the whole file, at most
// kCutsPerFile cuts each: some 2700 cases, a few milliseconds each.
struct CutFile {
    const wchar_t* name;
    bool titled;  // the muxer wrote the file's title
};

const CutFile kCutFiles[] = {
    {L"ffmpeg-audio-three.mka", true},          {L"ffmpeg-video-three.mkv", true},
    {L"ffmpeg-audio-three.webm", true},         {L"gst-matroskamux-three.mka", false},
    {L"gst-matroskamux-live.mka", false},       {L"ffmpeg-pcm-three.mov", true},
    {L"ffmpeg-aac-three-faststart.mov", true},  {L"ffmpeg-aac-three.mp4", true},
    {L"ffmpeg-aac-three-fragmented.mp4", true}, {L"gst-qtmux-three.mov", false},
};
const size_t kCutsPerFile = 400;

struct RealCut {
    const wchar_t* file;
    bool titled;
    size_t size;  // SIZE_MAX: the file could not be read
};

std::string RealCutLabel(const RealCut& c)
{
    std::string label;
    for (const wchar_t* p = c.file; *p; ++p)
        label += isalnum(*p) ? static_cast<char>(*p) : '_';
    return label + (c.size == SIZE_MAX ? "_Missing" : "_CutAt" + std::to_string(c.size));
}

void PrintTo(const RealCut& c, std::ostream* os)
{
    *os << RealCutLabel(c);
}

const std::vector<BYTE>* RealFileBytes(const wchar_t* name)
{
    static std::map<std::wstring, std::vector<BYTE>> files;
    auto found = files.find(name);
    if (found == files.end()) {
        std::vector<BYTE> bytes;
        if (!ReadFileBytes(RealMuxerFile(name), &bytes))
            return nullptr;
        found = files.emplace(name, std::move(bytes)).first;
    }
    return &found->second;
}

std::vector<RealCut> RealCuts()
{
    std::vector<RealCut> cuts;
    for (const CutFile& file : kCutFiles) {
        const std::vector<BYTE>* bytes = RealFileBytes(file.name);
        if (!bytes || HeaderBoundaries(*bytes).empty()) {
            cuts.push_back({file.name, file.titled, SIZE_MAX});
            continue;
        }
        for (size_t size : CutPoints(*bytes, kCutsPerFile))
            cuts.push_back({file.name, file.titled, size});
    }
    return cuts;
}

class RealFilesCut : public HostileFileTest, public ::testing::WithParamInterface<RealCut> {};

TEST_P(RealFilesCut, ReadWithoutHarm)
{
    const RealCut& c = GetParam();
    CaseWatchdog watchdog("RealFilesCut." + RealCutLabel(c), kHostileCaseMs);
    const std::vector<BYTE>* bytes = RealFileBytes(c.file);
    ASSERT_TRUE(bytes && c.size != SIZE_MAX) << "no file " << Utf8(RealMuxerFile(c.file));
    ByteFileSourceOptions file;
    file.fileName = kMatroskaPath;
    file.bytes.assign(bytes->begin(), bytes->begin() + static_cast<ptrdiff_t>(c.size));
    file.refusesReadsPastEnd = true;
    AddFileSource(file);
    watchdog.Step("discovery");
    AddSwitcherAndQueryPins();
    watchdog.Step("tracks");
    ConnectAndAskTheMenu();
    if (c.size == bytes->size() && c.titled) {
        // Whole, the file is read: its title reaches IAMMediaContent.
        BSTR title = nullptr;
        EXPECT_HR(S_OK, Content()->get_Title(&title));
        SysFreeString(title);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, RealFilesCut, ::testing::ValuesIn(RealCuts()),
                         [](const auto& info) { return RealCutLabel(info.param); });

// Wine's own File Source (Async) over real files on disk, as RenderFile
// would load it, whatever their size.
class RealFileReader : public CatalogueTest {
protected:
    void TearDown() override
    {
        CatalogueTest::TearDown();
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }

    void AddReaderFor(const std::vector<BYTE>& bytes)
    {
        WCHAR folder[MAX_PATH];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
        path_ = std::wstring(folder) + L"qxtest-discovery-" + std::to_wstring(GetCurrentProcessId()) + L".avi";
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        ASSERT_TRUE(ok);

        ComRef<IBaseFilter> reader;
        ASSERT_HR(S_OK, CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reader.PutVoid()));
        ComRef<IFileSourceFilter> source = reader.As<IFileSourceFilter>(IID_IFileSourceFilter);
        ASSERT_TRUE(source);
        ASSERT_HR(S_OK, source->Load(path_.c_str(), nullptr));
        ASSERT_HR(S_OK, Graph().Add(reader.Get(), L"Reader"));
    }

    std::wstring path_;
};

TEST_F(RealFileReader, MovieOnDisk)
{
    AddReaderFor(MovieBytes(true, 0x407, {0x409, 0x407}));
    AddSwitcherAndQueryPins();
    LPCWSTR path = nullptr;
    ASSERT_HR(S_OK, Control()->GetSourceFileName(&path));
    EXPECT_EQ(path_, path);
    std::wstring value;
    EXPECT_HR(S_OK, SourceProperty(L"INFO/ICAS", &value));
    EXPECT_EQ(L"2", value);
}

TEST_F(RealFileReader, FileShorterThan4096Bytes)
{
    std::vector<BYTE> movie = MovieBytes(false, 0, {0x40C});
    movie.resize(600);
    AddReaderFor(movie);
    AddSwitcherAndQueryPins();
    std::wstring value;
    EXPECT_HR(S_OK, SourceProperty(L"INFO/IAS1", &value));
    EXPECT_EQ(L"0x40c", value);
}

TEST_F(RealFileReader, EmptyFile)
{
    AddReaderFor({});
    AddSwitcherAndQueryPins();
    ConnectTracks(1);
    LPCWSTR path = nullptr;
    EXPECT_HR(S_OK, Control()->GetSourceFileName(&path));
    EXPECT_HR(VFW_E_NOT_FOUND, SourceProperty(L"INFO/IAS1", nullptr));
    EXPECT_EQ(std::vector<std::wstring>({TrackName(1), TrackName(2)}), InputNames());
}

// ---- Tags of the graph's media property bags ----

class PropertyBagTags : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        RegisterBagClass();
        ByteFileSourceOptions file;
        file.fileName = kMoviePath;
        file.bytes = MovieBytes(true, 0x407, {0x409, 0x407});
        AddFileSource(file);
    }

    std::wstring Tag(const wchar_t* name)
    {
        std::wstring value;
        HRESULT hr = SourceProperty(name, &value);
        if (hr == S_OK)
            return value;
        return hr == VFW_E_NOT_FOUND ? L"<not found>" : L"<failed " + std::to_wstring(hr) + L">";
    }

    // Position of a filter in the graph's enumeration.
    int EnumerationPosition(IBaseFilter* filter)
    {
        ComRef<IEnumFilters> filters;
        if (FAILED(Graph().Builder()->EnumFilters(filters.Put())))
            return -1;
        IBaseFilter* next = nullptr;
        for (int i = 0; filters->Next(1, &next, nullptr) == S_OK; ++i) {
            bool same = next == filter;
            next->Release();
            if (same)
                return i;
        }
        return -1;
    }
};

// Both sets are kept, in the graph's enumeration order, so the first filter's
// tag wins a name that both carry.
TEST_F(PropertyBagTags, TwoPublishersGiveBothSetsFirstFilterFirst)
{
    TagPublisher* a = AddPublisher({TextTag(L"INFO/INAM", L"Title A"), TextTag(L"INFO/IART", L"Artist A")});
    TagPublisher* b = AddPublisher({TextTag(L"INFO/INAM", L"Title B"), TextTag(L"INFO/ICOP", L"Copyright B")});
    AddSwitcherAndQueryPins();

    int positionA = EnumerationPosition(a);
    int positionB = EnumerationPosition(b);
    ASSERT_GE(positionA, 0);
    ASSERT_GE(positionB, 0);
    EXPECT_EQ(positionA < positionB ? L"Title A" : L"Title B", Tag(L"INFO/INAM"));
    EXPECT_EQ(L"Artist A", Tag(L"INFO/IART"));
    EXPECT_EQ(L"Copyright B", Tag(L"INFO/ICOP"));
    // Saved once each, without clearing the dirty state or forcing all.
    for (TagPublisher* publisher : {a, b}) {
        EXPECT_EQ(1, publisher->SaveCalls());
        EXPECT_EQ(FALSE, publisher->LastClearDirty());
        EXPECT_EQ(FALSE, publisher->LastSaveAll());
    }
    // Loaded once: later pin queries do not ask again.
    SwitcherPinCount();
    EXPECT_EQ(1, a->SaveCalls());
    EXPECT_EQ(0, MediaPropertyBagClass::LiveBags());
}

TEST_F(PropertyBagTags, LookupsAreExactAndCaseSensitive)
{
    AddPublisher({TextTag(L"INFO/INAM", L"Upper"), TextTag(L"info/iart", L"Lower")});
    AddSwitcherAndQueryPins();

    EXPECT_EQ(L"Upper", Tag(L"INFO/INAM"));
    EXPECT_EQ(L"Lower", Tag(L"info/iart"));
    for (const wchar_t* miss : {L"info/inam", L"INFO/IART", L"INFO/INA", L"INFO/INAMX", L"INFO/INAM ", L""})
        EXPECT_EQ(L"<not found>", Tag(miss)) << "'" << miss << "'";
}

// The stream-header tags stand first, so a header's language names the track
// even when the file carries a tag of the same name.
TEST_F(PropertyBagTags, StreamHeaderTagsComeBeforeTheFilesOwn)
{
    AddPublisher({TextTag(L"INFO/IAS1", L"Klingon"), TextTag(L"INFO/ICAS", L"1"), TextTag(L"INFO/IAS5", L"Latin")});
    AddSwitcherAndQueryPins();

    EXPECT_EQ(L"0x409", Tag(L"INFO/IAS1"));
    EXPECT_EQ(L"2", Tag(L"INFO/ICAS"));
    EXPECT_EQ(L"Latin", Tag(L"INFO/IAS5"));
    EXPECT_EQ(Widen(DisplayName(0x409)), InputNames().at(0));
}

struct ValueCase {
    const char* label;
    PublishedTag tag;
    const wchar_t* expected;  // null: no tag is made
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.label;
}

PublishedTag Typed(VARTYPE type, LONG number = 0)
{
    PublishedTag tag;
    tag.name = L"INFO/ICMT";
    tag.type = type;
    tag.number = number;
    return tag;
}

// Values that are not strings are converted to text where OLE can convert
// them and skipped where it cannot.
const ValueCase kValueCases[] = {
    {"Text", TextTag(L"INFO/ICMT", L"plain"), L"plain"},
    {"EmptyText", TextTag(L"INFO/ICMT", L""), L""},
    {"Integer", Typed(VT_I4, -42), L"-42"},
    {"Boolean", Typed(VT_BOOL, 1), L"True"},
    {"Empty", Typed(VT_EMPTY), L""},
    {"Null", Typed(VT_NULL), nullptr},
};

class PropertyBagValues : public PropertyBagTags, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(PropertyBagValues, TakenAsText)
{
    const ValueCase& c = GetParam();
    AddPublisher({c.tag, TextTag(L"INFO/INAM", L"after")});
    AddSwitcherAndQueryPins();
    EXPECT_EQ(c.expected ? std::wstring(c.expected) : L"<not found>", Tag(L"INFO/ICMT"));
    EXPECT_EQ(L"after", Tag(L"INFO/INAM"));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, PropertyBagValues, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PropertyBagTags, PublishersPassedOver)
{
    TagPublisherOptions switcher;
    switcher.posesAsSwitcher = true;
    TagPublisherOptions failing;
    failing.saveFails = true;
    TagPublisher* other = AddPublisher({TextTag(L"INFO/IART", L"From a switcher")}, switcher);
    AddPublisher({TextTag(L"INFO/ICOP", L"From a failed save")}, failing);
    AddPublisher({TextTag(L"INFO/INAM", L"Kept")});
    AddSwitcherAndQueryPins();

    EXPECT_EQ(0, other->SaveCalls());
    EXPECT_EQ(L"<not found>", Tag(L"INFO/IART"));
    EXPECT_EQ(L"<not found>", Tag(L"INFO/ICOP"));
    EXPECT_EQ(L"Kept", Tag(L"INFO/INAM"));
}

// Long values are kept whole as strings; the copying form cuts them to the
// 260-character buffer it writes into, and writes nothing beyond it.
TEST_F(PropertyBagTags, LongValues)
{
    std::wstring longValue(300, L'x');
    for (size_t i = 0; i < longValue.size(); ++i)
        longValue[i] = static_cast<wchar_t>(L'a' + i % 26);
    AddPublisher({TextTag(L"INFO/ICMT", longValue)});
    AddSwitcherAndQueryPins();
    EXPECT_EQ(longValue, Tag(L"INFO/ICMT"));

    WCHAR buffer[400];
    for (WCHAR& c : buffer)
        c = L'#';
    lstrcpyW(buffer, L"INFO/ICMT");
    ASSERT_HR(S_OK, Control()->GetSourceProperty(buffer, nullptr));
    EXPECT_EQ(longValue.substr(0, 259), std::wstring(buffer));
    for (int i = 260; i < 400; ++i)
        ASSERT_EQ(L'#', buffer[i]) << "written at " << i;
}

TEST_F(PropertyBagTags, ValueStopsAtItsFirstNull)
{
    AddPublisher({TextTag(L"INFO/ICMT", std::wstring(L"abc\0def", 7))});
    AddSwitcherAndQueryPins();
    EXPECT_EQ(L"abc", Tag(L"INFO/ICMT"));
}

// The file's own INFO list stands in for the property bags' tags only when
// no filter of the graph published a single tag.
struct FileInfoCase {
    const char* label;
    bool bagClass;                        // media property bags can be created
    bool publisher;                       // a filter that can publish tags is in the graph
    std::vector<PublishedTag> published;  // what it publishes
    const wchar_t* title;                 // INFO/INAM expected; null: none
    const wchar_t* author;                // INFO/IART expected; null: none
};

void PrintTo(const FileInfoCase& c, std::ostream* os)
{
    *os << c.label;
}

const FileInfoCase kFileInfoCases[] = {
    {"WithoutABagClass", false, true, {TextTag(L"INFO/INAM", L"From a bag")}, L"Fran\u00e7ais", L"Code page \u00e9"},
    {"WithoutAPublisher", true, false, {}, L"Fran\u00e7ais", L"Code page \u00e9"},
    {"PublisherOfNoTags", true, true, {}, L"Fran\u00e7ais", L"Code page \u00e9"},
    {"PublisherOfTags", true, true, {TextTag(L"INFO/INAM", L"From a bag")}, L"From a bag", nullptr},
};

class FileInfoTags : public CatalogueTest, public ::testing::WithParamInterface<FileInfoCase> {};

TEST_P(FileInfoTags, OnlyWhereNoFilterPublishes)
{
    const FileInfoCase& c = GetParam();
    if (c.bagClass)
        RegisterBagClass();
    ByteFileSourceOptions file;
    file.fileName = kMoviePath;
    // UTF-8 where it is valid UTF-8, else the code page (1252 here).
    file.bytes = MovieBytes(true, 0x407, {0x409, 0x407}, 0, {},
                            {{"INAM", "Fran\xc3\xa7" "ais"}, {"IART", "Code page \xe9"}, {"IAS1", "Latin"}});
    AddFileSource(file);
    if (c.publisher)
        AddPublisher(c.published);
    AddSwitcherAndQueryPins();

    BSTR title = nullptr, author = nullptr;
    EXPECT_HR(c.title ? S_OK : VFW_E_NOT_FOUND, Content()->get_Title(&title));
    EXPECT_HR(c.author ? S_OK : VFW_E_NOT_FOUND, Content()->get_AuthorName(&author));
    EXPECT_EQ(c.title ? std::wstring(c.title) : L"", title ? std::wstring(title) : L"");
    EXPECT_EQ(c.author ? std::wstring(c.author) : L"", author ? std::wstring(author) : L"");
    SysFreeString(title);
    SysFreeString(author);
    // The stream headers' tags still come first.
    std::wstring value;
    EXPECT_HR(S_OK, SourceProperty(L"INFO/IAS1", &value));
    EXPECT_EQ(L"0x409", value);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FileInfoTags, ::testing::ValuesIn(kFileInfoCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Without a media property bag class, as on Wine itself, only the stream
// headers give tags.
TEST_F(SourceDiscovery, WithoutAMediaPropertyBagClass)
{
    ByteFileSourceOptions file;
    file.fileName = kMoviePath;
    file.bytes = MovieBytes(true, 0x407, {0x409, 0x407});
    AddFileSource(file);
    TagPublisher* publisher = AddPublisher({TextTag(L"INFO/INAM", L"Unseen")});
    AddSwitcherAndQueryPins();

    EXPECT_EQ(0, publisher->SaveCalls());
    EXPECT_HR(VFW_E_NOT_FOUND, SourceProperty(L"INFO/INAM", nullptr));
    EXPECT_HR(S_OK, SourceProperty(L"INFO/ICAS", nullptr));
}

}  // namespace
}  // namespace qxtest
