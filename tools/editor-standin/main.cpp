// editor_standin: appends its own command line, as one line, to the file
// named like the program with the extension ".cmdline" (QXAVILNG.EXE writes
// QXAVILNG.cmdline), so that a test can see which copy was started and with
// what. No window, no console.
#include <windows.h>
#include <cstring>

namespace {

// The program's path with its extension replaced; false when it does not fit.
bool RecordPath(char* path, DWORD size)
{
    DWORD length = GetModuleFileNameA(nullptr, path, size);
    if (length == 0 || length >= size)
        return false;
    char* dot = strrchr(path, '.');
    char* slash = strrchr(path, '\\');
    if (!dot || (slash && dot < slash))
        dot = path + length;
    const char extension[] = ".cmdline";
    if (static_cast<DWORD>(dot - path) + sizeof extension > size)
        return false;
    memcpy(dot, extension, sizeof extension);
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH * 2];
    if (!RecordPath(path, sizeof path))
        return 1;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const char* commandLine = GetCommandLineA();
    DWORD written = 0;
    // One write per line, so that a reader never sees half a line.
    size_t length = strlen(commandLine);
    char* line = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, length + 2));
    BOOL ok = FALSE;
    if (line) {
        memcpy(line, commandLine, length);
        line[length] = '\n';
        ok = WriteFile(file, line, static_cast<DWORD>(length + 1), &written, nullptr);
        HeapFree(GetProcessHeap(), 0, line);
    }
    CloseHandle(file);
    return ok ? 0 : 1;
}
