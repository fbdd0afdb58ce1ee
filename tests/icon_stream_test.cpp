// The filter's property bag: "IconStreams" hands out a stream over the PNG of
// resource 107, a new copy for every read; every other name and every write
// are refused.
#include "tests/kit/ModuleCopy.h"
#include "tests/kit/ProcessStart.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/Win32Error.h"
#include "tests/kit/SwitcherFixture.h"
#include <ocidl.h>
#include <cstring>
#include <string>
#include <vector>

namespace qxtest {
namespace {

// Eight bytes that have to open the image; InspectPng starts its chunk walk right behind them.
const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Collects what lies between the stream's current position and its end, and leaves the position at
// the end. A caller that wants the whole image must therefore hand over a stream that stands at 0.
std::vector<unsigned char> ReadToEnd(IStream* stream)
{
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    for (;;) {
        // Reset for each round, so that a failing Read which leaves the count alone adds no bytes
        // from the round before.
        ULONG got = 0;
        HRESULT hr = stream->Read(buffer, sizeof buffer, &got);
        // Appended before the result is judged, so a short last block is kept. The loop then ends
        // on a read of zero bytes or on a failure, and a failure shows only as missing bytes.
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (FAILED(hr) || got == 0)
            break;
    }
    return bytes;
}

ULONGLONG Position(IStream* stream)
{
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER at = {};
    // A move of zero bytes from the current position changes nothing and reports where the stream
    // stands.
    EXPECT_HR(S_OK, stream->Seek(zero, STREAM_SEEK_CUR, &at));
    return at.QuadPart;
}

ULONGLONG StreamSize(IStream* stream)
{
    STATSTG stat = {};
    // Without the name there is no string in the STATSTG for the caller to free.
    EXPECT_HR(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    return stat.cbSize.QuadPart;
}

// Each byte is widened before its shift, since 0x89 shifted left by 24 would not fit a signed int.
// The bytes 00 00 01 2C give 1 * 256 + 44 = 300.
uint32_t BigEndian32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

uint32_t Crc32(const unsigned char* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Works without a branch: 0 - (crc & 1) is all ones when the low bit is set, which lets
        // the polynomial through, and zero when it is clear, which leaves the plain shift.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The header fields hold 0 or -1 until a valid IHDR has been read, and keep their values if a
// later chunk fails. InspectPng fills problem on every path that leaves wellFormed false.
struct PngFacts {
    bool wellFormed = false;   // signature, chunks with good CRCs, IEND exactly at the end
    uint32_t width = 0, height = 0;
    int bitDepth = -1, colourType = -1, interlace = -1;
    std::string problem;
};

// Walks the PNG's chunks from the signature to IEND.
PngFacts InspectPng(const std::vector<unsigned char>& png)
{
    PngFacts facts;
    if (png.size() < 8 || std::memcmp(png.data(), kPngSignature, 8) != 0) {
        facts.problem = "no PNG signature";
        return facts;
    }
    size_t at = 8;
    bool first = true;
    // Twelve bytes are the smallest chunk: length, type and CRC, four each, with no data. The
    // condition also keeps the subtraction below from wrapping.
    while (at + 12 <= png.size()) {
        uint32_t length = BigEndian32(&png[at]);
        // The length is compared with what is left, not added to the offset, where a huge value
        // could wrap a 32-bit size_t. In a 100-byte file with a chunk at 33, at most 100 - 33 - 12
        // = 55 data bytes fit.
        if (length > png.size() - at - 12) {
            facts.problem = "chunk past the end at " + std::to_string(at);
            return facts;
        }
        const unsigned char* type = &png[at + 4];
        // The CRC covers the type and the data but not the length field, and is stored directly
        // behind the data.
        if (Crc32(type, 4 + length) != BigEndian32(type + 4 + length)) {
            facts.problem = "bad CRC at " + std::to_string(at);
            return facts;
        }
        if (first) {
            // The CRC was checked first, so a damaged header is reported as a bad CRC and not as a
            // missing IHDR. The length of 13 also guarantees that the reads up to type[16] stay
            // inside the data.
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) {
                facts.problem = "IHDR is not the first chunk";
                return facts;
            }
            // Offsets count from the type field, so data byte n is type[n + 4]: the height starts
            // at data byte 4, and the interlace method is data byte 12, the last one.
            facts.width = BigEndian32(type + 4);
            facts.height = BigEndian32(type + 8);
            facts.bitDepth = type[12];
            facts.colourType = type[13];
            facts.interlace = type[16];
            first = false;
        }
        // Moved on before the IEND test, so that at is the offset just behind this chunk. After
        // the signature and a 13-byte IHDR it is 8 + 12 + 13 = 33; after IEND it must equal the
        // file size.
        at += 12 + length;
        if (std::memcmp(type, "IEND", 4) == 0) {
            facts.wellFormed = at == png.size();
            if (!facts.wellFormed)
                facts.problem = "bytes after IEND";
            return facts;
        }
    }
    facts.problem = "no IEND";
    return facts;
}

class IconStreamTest : public SwitcherTest {
protected:
    ComRef<IPropertyBag> Bag() { return switcher_.As<IPropertyBag>(IID_IPropertyBag); }

    // Reads "IconStreams" and takes over the stream from the VARIANT.
    ComRef<IStream> ReadIcon()
    {
        ComRef<IPropertyBag> bag = Bag();
        EXPECT_TRUE(bag);
        if (!bag)
            return {};
        VARIANT value;
        VariantInit(&value);
        EXPECT_HR(S_OK, bag->Read(L"IconStreams", &value, nullptr));
        EXPECT_EQ(VT_UNKNOWN, value.vt);
        ComRef<IStream> stream;
        // punkVal means something only under VT_UNKNOWN. If the query fails, the stream stays
        // empty and the caller's ASSERT_TRUE reports it.
        if (value.vt == VT_UNKNOWN && value.punkVal)
            value.punkVal->QueryInterface(IID_IStream, stream.PutVoid());
        // Drops the VARIANT's own reference, leaving the one from QueryInterface. Without this the
        // counts of 1 expected in the tests would be 2.
        VariantClear(&value);
        return stream;
    }
};

TEST_F(IconStreamTest, ReadGivesTheBallPng)
{
    ComRef<IStream> stream = ReadIcon();
    ASSERT_TRUE(stream);
    // A stream that did not start at 0 would give ReadToEnd only the tail of the image.
    EXPECT_EQ(0u, Position(stream.Get()));
    std::vector<unsigned char> png = ReadToEnd(stream.Get());
    EXPECT_EQ(StreamSize(stream.Get()), png.size());
    PngFacts facts = InspectPng(png);
    EXPECT_TRUE(facts.wellFormed) << facts.problem;
    EXPECT_EQ(300u, facts.width);
    EXPECT_EQ(300u, facts.height);
    EXPECT_EQ(8, facts.bitDepth);
    EXPECT_EQ(6, facts.colourType);   // truecolour with alpha
    EXPECT_EQ(0, facts.interlace);
    // The caller holds the stream's only reference.
    EXPECT_EQ(1u, RefCount(stream.Get()));
}

TEST_F(IconStreamTest, EveryReadMakesAStreamOverItsOwnCopy)
{
    ComRef<IStream> first = ReadIcon();
    ComRef<IStream> second = ReadIcon();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());

    std::vector<unsigned char> firstBytes = ReadToEnd(first.Get());
    // Reading one stream to its end must not move the other. Streams cloned over shared bytes
    // would pass this too, which is why the bytes are overwritten below.
    EXPECT_EQ(firstBytes.size(), Position(first.Get()));
    EXPECT_EQ(0u, Position(second.Get()));
    EXPECT_EQ(firstBytes, ReadToEnd(second.Get()));

    // Overwriting one stream's bytes leaves the next read's image whole.
    LARGE_INTEGER start = {};
    // The first stream stands at its end, where a write would append and leave the image as it
    // was.
    ASSERT_HR(S_OK, first->Seek(start, STREAM_SEEK_SET, nullptr));
    // As long as the PNG signature, so the write replaces exactly that.
    const char junk[8] = {'n', 'o', 't', ' ', 'a', 'p', 'n', 'g'};
    ULONG written = 0;
    ASSERT_HR(S_OK, first->Write(junk, sizeof junk, &written));
    ComRef<IStream> third = ReadIcon();
    ASSERT_TRUE(third);
    EXPECT_EQ(firstBytes, ReadToEnd(third.Get()));
}

TEST_F(IconStreamTest, OtherNamesAreRefusedAndTheValueUntouched)
{
    ComRef<IPropertyBag> bag = Bag();
    ASSERT_TRUE(bag);
    // Near misses in case, length and surrounding spaces: the name has to match exactly.
    const wchar_t* names[] = {L"iconstreams", L"IconStream", L"ICONSTREAMS", L"IconStreams ", L" IconStreams",
                              L"IconStreamsX", L""};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        VARIANT value;
        VariantInit(&value);
        // A recognisable value, so that clearing or overwriting the VARIANT would show. An integer
        // owns nothing and needs no VariantClear.
        value.vt = VT_I4;
        value.lVal = 4711;
        EXPECT_HR(E_NOTIMPL, bag->Read(name, &value, nullptr));
        EXPECT_EQ(VT_I4, value.vt);
        EXPECT_EQ(4711, value.lVal);
        // The name is looked at before the value.
        EXPECT_HR(E_NOTIMPL, bag->Read(name, nullptr, nullptr));
    }
}

TEST_F(IconStreamTest, NullPointers)
{
    ComRef<IPropertyBag> bag = Bag();
    ASSERT_TRUE(bag);
    VARIANT value;
    VariantInit(&value);
    // A null name gives E_POINTER, as does a null value under the known name; under an unknown
    // name a null value still gives E_NOTIMPL.
    EXPECT_HR(E_POINTER, bag->Read(nullptr, &value, nullptr));
    EXPECT_HR(E_POINTER, bag->Read(L"IconStreams", nullptr, nullptr));
    EXPECT_EQ(VT_EMPTY, value.vt);
}

TEST_F(IconStreamTest, WriteIsRefused)
{
    ComRef<IPropertyBag> bag = Bag();
    ASSERT_TRUE(bag);
    ComRef<IStream> stream = ReadIcon();
    ASSERT_TRUE(stream);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_UNKNOWN;
    // Borrowed without AddRef, so the VARIANT must not be cleared: that would release the
    // reference stream owns.
    value.punkVal = stream.Get();
    EXPECT_HR(E_NOTIMPL, bag->Write(L"IconStreams", &value));
    EXPECT_HR(E_NOTIMPL, bag->Write(L"Other", &value));
    // A null name gets the same answer here, whereas Read gives E_POINTER for it.
    EXPECT_HR(E_NOTIMPL, bag->Write(nullptr, nullptr));
    EXPECT_EQ(1u, RefCount(stream.Get()));   // the bag kept nothing
}

// --- The module stored under another file name ------------------------------

std::wstring ThisProgram()
{
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return path;
}

std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Runs this test program again for one test: its exit code, or why it has none.
::testing::AssertionResult RunThisProgramFor(const std::wstring& filter)
{
    // The program's path is quoted because it may contain spaces; the filter is not, so it must
    // contain none.
    std::wstring command = L"\"" + ThisProgram() + L"\" --gtest_filter=" + filter;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    ProcessStart start = StartProcess(nullptr, command, TRUE, 0, nullptr, &startup, command);
    if (!start.started)
        return ::testing::AssertionFailure() << CallFailure("CreateProcessW", command, start.error);
    const PROCESS_INFORMATION& process = start.process;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = static_cast<DWORD>(-1);
    BOOL known = GetExitCodeProcess(process.hProcess, &code);
    // Fetched before the CloseHandle calls, which could replace the error. It is used only if the
    // exit code could not be had.
    DWORD error = GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!known)
        return ::testing::AssertionFailure() << CallFailure("GetExitCodeProcess", command, error);
    if (code != 0)
        return ::testing::AssertionFailure() << "exit code " << code << " of: " << Utf8(command);
    return ::testing::AssertionSuccess();
}

TEST(IconStreamRenamedModule, GivesNoStream)
{
    // The child process must not find the module here, or it would start a child in its turn.
    if (GetModuleHandleW(L"QXSwitch.ax")) {
        // This process holds the module under its own name already, and the
        // icon would be found there: a fresh process makes the case.
        EXPECT_TRUE(RunThisProgramFor(L"IconStreamRenamedModule.GivesNoStream"));
        return;
    }
    ScopedCom com;
    ASSERT_HR(S_OK, com.Result());

    wchar_t temp[MAX_PATH] = {};
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
    // The process id keeps test programs running side by side apart. A folder left behind under
    // the same id is accepted, and CopyFileW overwrites the file in it.
    std::wstring folder = std::wstring(temp) + L"qxicon-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    std::wstring copy = folder + L"\\Norvane-Switcher.ax";
    ASSERT_TRUE(CopyFileW(BuiltModulePath().c_str(), copy.c_str(), FALSE));

    HMODULE module = LoadLibraryW(copy.c_str());
    ASSERT_NE(nullptr, module);
    // The copy carries the image; only its name keeps it from being found.
    EXPECT_NE(nullptr, FindResourceW(module, MAKEINTRESOURCEW(107), L"STREAM"));
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using CanUnloadFn = HRESULT(STDAPICALLTYPE*)();
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    auto canUnload = reinterpret_cast<CanUnloadFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_TRUE(getClassObject && canUnload);
    {
        // This inner scope ends before FreeLibrary, because releasing these references runs code
        // inside the module.
        ComRef<IClassFactory> factory;
        ASSERT_HR(S_OK, getClassObject(kClsidSwitcher, IID_IClassFactory, factory.PutVoid()));
        ComRef<IBaseFilter> filter;
        ASSERT_HR(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid()));
        factory.Reset();
        ComRef<IPropertyBag> bag = filter.As<IPropertyBag>(IID_IPropertyBag);
        ASSERT_TRUE(bag);

        VARIANT value;
        VariantInit(&value);
        // Starts as an integer so that the change to VT_UNKNOWN with a null pointer is seen to
        // come from the failing Read. A refused name, by contrast, leaves the VARIANT untouched.
        value.vt = VT_I4;
        value.lVal = 1;
        EXPECT_HR(E_FAIL, bag->Read(L"IconStreams", &value, nullptr));
        EXPECT_EQ(VT_UNKNOWN, value.vt);
        EXPECT_EQ(nullptr, value.punkVal);

        // The bag is a second reference to the filter and has to go before the count can reach
        // zero.
        bag.Reset();
        EXPECT_EQ(0u, filter.ReleaseAndCount());
    }
    // Asked once the factory and filter are gone, and before FreeLibrary, since the pointer leads
    // into the module.
    EXPECT_HR(S_OK, canUnload());
    FreeLibrary(module);
    // The file can be deleted only after the module is unloaded, and the folder removed only once
    // it is empty.
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace qxtest
