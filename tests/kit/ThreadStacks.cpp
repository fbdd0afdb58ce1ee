#include "tests/kit/ThreadStacks.h"

#include <windows.h>
#include <dbghelp.h>
#include <tlhelp32.h>

#include <vector>

namespace qxtest {

namespace {

const int kMaxFrames = 48;
const int kMaxScanned = 40;
const size_t kScanBytes = 64 * 1024;

#ifdef _WIN64
const DWORD kMachine = IMAGE_FILE_MACHINE_AMD64;
#else
const DWORD kMachine = IMAGE_FILE_MACHINE_I386;
#endif

std::vector<DWORD> OtherThreads()
{
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
            ids.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
    return ids;
}

bool ReadContext(DWORD id, CONTEXT* context)
{
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, id);
    if (!thread)
        return false;
    bool read = false;
    if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
        context->ContextFlags = CONTEXT_FULL;
        read = GetThreadContext(thread, context) != FALSE;
        ResumeThread(thread);
    }
    CloseHandle(thread);
    return read;
}

void WriteFrame(FILE* out, int n, DWORD64 address)
{
    HANDLE process = GetCurrentProcess();
    char module[MAX_PATH] = "?";
    DWORD64 base = SymGetModuleBase64(process, address);
    if (base) {
        char path[MAX_PATH];
        if (GetModuleFileNameA(reinterpret_cast<HMODULE>(base), path, MAX_PATH)) {
            const char* name = path;
            for (const char* p = path; *p; ++p)
                if (*p == '\\' || *p == '/')
                    name = p + 1;
            lstrcpynA(module, name, MAX_PATH);
        }
    }
    union {
        SYMBOL_INFO info;
        char space[sizeof(SYMBOL_INFO) + 256];
    } symbol = {};
    symbol.info.SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol.info.MaxNameLen = 255;
    DWORD64 displacement = 0;
    bool named = SymFromAddr(process, address, &displacement, &symbol.info) != FALSE;
    std::fprintf(out, "  #%-2d %s+0x%llx", n, module, static_cast<unsigned long long>(address - base));
    if (named)
        std::fprintf(out, "  %s+0x%llx", symbol.info.Name, static_cast<unsigned long long>(displacement));
    std::fprintf(out, "\n");
}

// Whether the bytes before this address end a call instruction: a direct
// call (E8 rel32) or an indirect one (FF /2 with any of its operand forms).
bool FollowsCall(DWORD64 address)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(address);
    MEMORY_BASIC_INFORMATION region = {};
    if (!VirtualQuery(p - 7, &region, sizeof region) || region.State != MEM_COMMIT ||
        !(region.Protect & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) ||
        reinterpret_cast<const BYTE*>(region.BaseAddress) + region.RegionSize < p)
        return false;
    if (p[-5] == 0xE8)
        return true;
    for (int length : {2, 3, 6, 7})
        if (p[-length] == 0xFF && ((p[-length + 1] >> 3) & 7) == 2)
            return true;
    return false;
}

// Code without unwind data stops the walk; past it, the stack's words that are
// return addresses into loaded modules show the callers, a few false ones among them.
void ScanStack(FILE* out, DWORD64 from)
{
    MEMORY_BASIC_INFORMATION region = {};
    if (!VirtualQuery(reinterpret_cast<void*>(from), &region, sizeof region) || region.State != MEM_COMMIT)
        return;
    DWORD64 end = reinterpret_cast<DWORD64>(region.BaseAddress) + region.RegionSize;
    if (end - from > kScanBytes)
        end = from + kScanBytes;
    std::fprintf(out, "  return addresses found on the stack from 0x%llx:\n", static_cast<unsigned long long>(from));
    int found = 0;
    for (DWORD64 at = from & ~static_cast<DWORD64>(sizeof(void*) - 1); at + sizeof(void*) <= end && found < kMaxScanned;
         at += sizeof(void*)) {
        DWORD64 value = *reinterpret_cast<const ULONG_PTR*>(at);
        if (value > 0x10000 && SymGetModuleBase64(GetCurrentProcess(), value) && FollowsCall(value))
            WriteFrame(out, found++, value);
    }
}

void WriteStack(FILE* out, DWORD id)
{
    CONTEXT context = {};
    if (!ReadContext(id, &context)) {
        std::fprintf(out, "thread 0x%lx: registers not readable\n", static_cast<unsigned long>(id));
        return;
    }
    STACKFRAME64 frame = {};
#ifdef _WIN64
    frame.AddrPC.Offset = context.Rip;
    frame.AddrFrame.Offset = context.Rbp;
    frame.AddrStack.Offset = context.Rsp;
#else
    frame.AddrPC.Offset = context.Eip;
    frame.AddrFrame.Offset = context.Ebp;
    frame.AddrStack.Offset = context.Esp;
#endif
    frame.AddrPC.Mode = frame.AddrFrame.Mode = frame.AddrStack.Mode = AddrModeFlat;
    std::fprintf(out, "thread 0x%lx:\n", static_cast<unsigned long>(id));
    HANDLE process = GetCurrentProcess();
    DWORD64 lastStack = frame.AddrStack.Offset;
    bool ended = false;
    for (int n = 0; n < kMaxFrames; ++n) {
        // The thread handle is only used for its context, which is the copy here.
        if (!StackWalk64(kMachine, process, GetCurrentThread(), &frame, &context, nullptr, SymFunctionTableAccess64,
                         SymGetModuleBase64, nullptr) ||
            frame.AddrPC.Offset == 0) {
            ended = n > 0 && lastStack == 0;
            break;
        }
        WriteFrame(out, n, frame.AddrPC.Offset);
        lastStack = frame.AddrStack.Offset;
        // The thread's own start: nothing above it to find.
        if (frame.AddrReturn.Offset == 0)
            lastStack = 0;
    }
    if (!ended && lastStack)
        ScanStack(out, lastStack);
}

}  // namespace

void WriteThreadStacks(FILE* out)
{
    HANDLE process = GetCurrentProcess();
    SymSetOptions(SYMOPT_DEFERRED_LOADS | SYMOPT_UNDNAME);
    bool symbols = SymInitialize(process, nullptr, TRUE) != FALSE;
    for (DWORD id : OtherThreads())
        WriteStack(out, id);
    if (symbols)
        SymCleanup(process);
    std::fflush(out);
}

std::string ThreadStacksText()
{
    char folder[MAX_PATH];
    char path[MAX_PATH];
    if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "stk", 0, path) == 0)
        return {};
    std::string text;
    if (FILE* out = std::fopen(path, "w+b")) {
        WriteThreadStacks(out);
        std::fflush(out);
        std::rewind(out);
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
            text.append(chunk, n);
        std::fclose(out);
    }
    DeleteFileA(path);
    return text;
}

}  // namespace qxtest
