#include "ui/EditorLaunch.h"
#include "platform/ClassFactory.h"
#include <shellapi.h>
#include <cwchar>
#include <new>

namespace {

const WCHAR EDITOR_FILE[] = L"QXAVILNG.EXE";
// Beyond this even long-path aware calls give up.
constexpr DWORD MAX_PATH_CHARS = 32768;

// The editor's full path beside the module, in a new array for delete[], or
// null when the module path cannot be had.
WCHAR* EditorPath()
{
    const DWORD room = MAX_PATH_CHARS + static_cast<DWORD>(wcslen(EDITOR_FILE));
    WCHAR* path = new (std::nothrow) WCHAR[room];
    if (!path)
        return nullptr;
    DWORD length = GetModuleFileNameW(g_hInst, path, MAX_PATH_CHARS);
    if (length == 0 || length >= MAX_PATH_CHARS) {
        delete[] path;
        return nullptr;
    }
    WCHAR* folderEnd = path + length;
    while (folderEnd > path && folderEnd[-1] != L'\\' && folderEnd[-1] != L'/')
        folderEnd--;
    if (folderEnd == path) {
        delete[] path;
        return nullptr;
    }
    wcscpy(folderEnd, EDITOR_FILE);
    return path;
}

bool IsFile(const WCHAR* path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void StartTagEditor(const WCHAR* parameters)
{
    WCHAR* editor = EditorPath();
    // The program is named by its full path, so the shell searches nowhere;
    // the wide call keeps a module folder outside the ANSI code page reachable.
    if (editor && IsFile(editor) && parameters)
        ShellExecuteW(GetDesktopWindow(), nullptr, editor, parameters, nullptr, SW_HIDE);
    delete[] editor;
}
