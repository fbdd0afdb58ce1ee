// The size of the module beside this program, and where its bytes go: code,
// data (with unwind tables and imports), resources, and what only debuggers
// read (debug sections and the symbol table), which a stripped build drops.
#include "bench/BenchKit.h"
#include "tests/kit/ModuleUnderTest.h"
#include <cstdio>
#include <cstring>
#include <vector>

using namespace qxbench;

namespace {

const double kAimBytes = 160.0 * 1024.0;  // with all resources

struct Breakdown {
    unsigned long total = 0;
    unsigned long code = 0;
    unsigned long data = 0;
    unsigned long resources = 0;
    unsigned long debug = 0;  // debug sections, symbol table, string table
};

template <class T>
bool ReadAt(const std::vector<unsigned char>& file, size_t offset, T* out)
{
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    std::memcpy(out, file.data() + offset, sizeof(T));
    return true;
}

bool ReadFileBytes(const std::wstring& path, std::vector<unsigned char>* bytes, std::string* why)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *why = Format("cannot open the module (error %lu)", GetLastError());
        return false;
    }
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (64 << 20);
    if (ok) {
        bytes->resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) && read == bytes->size();
    }
    CloseHandle(file);
    if (!ok)
        *why = "cannot read the module";
    return ok;
}

// Sections by name; what the headers do not account for (the COFF symbol
// table that follows the last section) is counted as debug data.
bool Analyse(const std::vector<unsigned char>& file, Breakdown* out, std::string* why)
{
    IMAGE_DOS_HEADER dos;
    DWORD signature = 0;
    IMAGE_FILE_HEADER header;
    if (!ReadAt(file, 0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
        !ReadAt(file, static_cast<size_t>(dos.e_lfanew), &signature) || signature != IMAGE_NT_SIGNATURE ||
        !ReadAt(file, static_cast<size_t>(dos.e_lfanew) + sizeof(DWORD), &header)) {
        *why = "not a PE file";
        return false;
    }
    size_t sections = static_cast<size_t>(dos.e_lfanew) + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER) +
                      header.SizeOfOptionalHeader;
    out->total = static_cast<unsigned long>(file.size());
    unsigned long accounted = 0;
    for (WORD i = 0; i < header.NumberOfSections; i++) {
        IMAGE_SECTION_HEADER section;
        if (!ReadAt(file, sections + i * sizeof(IMAGE_SECTION_HEADER), &section)) {
            *why = "section table cut short";
            return false;
        }
        char name[IMAGE_SIZEOF_SHORT_NAME + 1] = {};
        std::memcpy(name, section.Name, IMAGE_SIZEOF_SHORT_NAME);
        unsigned long raw = section.SizeOfRawData;
        accounted += raw;
        // Long section names ("/4") point into the string table: in this
        // toolchain's output those are the DWARF sections.
        if (std::strncmp(name, ".debug", 6) == 0 || name[0] == '/')
            out->debug += raw;
        else if (section.Characteristics & IMAGE_SCN_CNT_CODE)
            out->code += raw;
        else if (std::strcmp(name, ".rsrc") == 0)
            out->resources += raw;
        else
            out->data += raw;
    }
    unsigned long headers = out->total > accounted ? out->total - accounted : 0;
    // Headers are a page at most; the rest beyond the sections is the symbol table.
    if (header.PointerToSymbolTable != 0 && header.PointerToSymbolTable < out->total)
        out->debug += out->total - header.PointerToSymbolTable;
    else if (headers > 4096)
        out->debug += headers - 4096;
    return true;
}

}  // namespace

int main()
{
    const char* kName = "module size";
    const bool is32 = sizeof(void*) == 4;
    // The aim is for the 32-bit module, the one hosts load; the other is reported.
    Aim aim = is32 ? Aim::AtMost(1.00) : Aim::Report();
    std::wstring path = qxtest::ModuleUnderTest::Instance().Path();
    std::vector<unsigned char> bytes;
    std::string why;
    Breakdown b;
    if (!ReadFileBytes(path, &bytes, &why) || !Analyse(bytes, &b, &why)) {
        PrintFigure(FailedFigure(kName, aim, why));
        return 1;
    }
    Figure figure;
    figure.name = Format("module size (%s QXSwitch.ax vs 160 KB)", is32 ? "32-bit" : "64-bit");
    figure.ratio = static_cast<double>(b.total) / kAimBytes;
    figure.aim = aim;
    figure.detail = Format("%lu bytes (%.1f KB): code %.1f KB, data and unwind tables %.1f KB, resources %.1f KB, "
                           "debug sections and symbols %.1f KB; without those %.1f KB",
                           b.total, b.total / 1024.0, b.code / 1024.0, b.data / 1024.0, b.resources / 1024.0,
                           b.debug / 1024.0, (b.total - b.debug) / 1024.0);
    PrintFigure(figure);
    return 0;
}
