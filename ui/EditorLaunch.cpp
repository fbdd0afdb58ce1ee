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

// The parameters are ANSI text in the system code page.
WCHAR* WideParameters(const char* parameters)
{
    int chars = MultiByteToWideChar(CP_ACP, 0, parameters, -1, nullptr, 0);
    if (chars <= 0)
        return nullptr;
    WCHAR* wide = new (std::nothrow) WCHAR[static_cast<size_t>(chars)];
    if (wide && MultiByteToWideChar(CP_ACP, 0, parameters, -1, wide, chars) != chars) {
        delete[] wide;
        return nullptr;
    }
    return wide;
}

}  // namespace

void StartTagEditor(const char* parameters)
{
    WCHAR* editor = EditorPath();
    WCHAR* wideParameters = editor && IsFile(editor) ? WideParameters(parameters) : nullptr;
    // The program is named by its full path, so the shell searches nowhere;
    // the wide call keeps a module folder outside the ANSI code page reachable.
    if (wideParameters)
        ShellExecuteW(GetDesktopWindow(), nullptr, editor, wideParameters, nullptr, SW_HIDE);
    delete[] wideParameters;
    delete[] editor;
}
