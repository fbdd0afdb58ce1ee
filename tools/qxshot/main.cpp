// qxshot: waits for a visible top-level window whose caption contains the
// given text, on the Wine display of this prefix, and then
//   capture <caption> <file.bmp>  saves the window's image
//   click <caption> <id>          presses the window's button with that id
//   close <caption>               closes the window, with its Cancel button if it has one
//   list                          prints the captions of the visible windows
// Exit codes: 0 done, 1 no such window within 30 s or the action failed,
// 2 bad arguments.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "WindowImage.h"

namespace {

const DWORD WAIT_MS = 30000;
// The window is there; its controls may still be painting.
const DWORD SETTLE_MS = 500;

struct Search {
    const wchar_t* text;
    HWND found;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM param) {
    Search* search = reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t caption[256] = L"";
    GetWindowTextW(window, caption, 256);
    if (!wcsstr(caption, search->text)) return TRUE;
    search->found = window;
    return FALSE;
}

HWND WaitForWindow(const wchar_t* text) {
    DWORD start = GetTickCount();
    do {
        Search search = {text, nullptr};
        EnumWindows(MatchCaption, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            Sleep(SETTLE_MS);
            return search.found;
        }
        Sleep(50);
    } while (GetTickCount() - start < WAIT_MS);
    return nullptr;
}

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK MatchId(HWND child, LPARAM param) {
    ChildSearch* search = reinterpret_cast<ChildSearch*>(param);
    if (GetDlgCtrlID(child) != search->id) return TRUE;
    search->found = child;
    return FALSE;
}

BOOL CALLBACK PrintCaption(HWND window, LPARAM) {
    wchar_t caption[256] = L"";
    if (IsWindowVisible(window) && GetWindowTextW(window, caption, 256) > 0) std::printf("%ls\n", caption);
    return TRUE;
}

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: qxshot capture <caption> <file.bmp>\n"
                 "       qxshot click <caption> <control id>\n"
                 "       qxshot close <caption>\n"
                 "       qxshot list\n");
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv && argc == 2 && std::wstring(argv[1]) == L"list") {
        EnumWindows(PrintCaption, 0);
        return 0;
    }
    if (!argv || argc < 3) {
        PrintUsage();
        return 2;
    }
    const std::wstring command = argv[1];
    const wchar_t* caption = argv[2];
    if (!((command == L"capture" && argc == 4) || (command == L"click" && argc == 4) ||
          (command == L"close" && argc == 3))) {
        PrintUsage();
        return 2;
    }
    HWND window = WaitForWindow(caption);
    if (!window) {
        std::fprintf(stderr, "qxshot: no window whose caption contains %ls\n", caption);
        return 1;
    }
    if (command == L"capture") {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        Sleep(SETTLE_MS);
        if (!SaveWindowImage(window, argv[3])) {
            std::fprintf(stderr, "qxshot: cannot save the window's image to %ls\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (command == L"click") {
        ChildSearch search = {_wtoi(argv[3]), nullptr};
        EnumChildWindows(window, MatchId, reinterpret_cast<LPARAM>(&search));
        if (!search.found) {
            std::fprintf(stderr, "qxshot: the window has no control %ls\n", argv[3]);
            return 1;
        }
        // Posted: the click may open a modal dialog, which must not hold us.
        PostMessageW(search.found, BM_CLICK, 0, 0);
        return 0;
    }
    // A property frame takes no WM_CLOSE; its Cancel ends it as the user would.
    HWND cancel = GetDlgItem(window, IDCANCEL);
    if (cancel)
        PostMessageW(cancel, BM_CLICK, 0, 0);
    else
        PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}
