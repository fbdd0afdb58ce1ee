#include "MessageOutput.h"

#include <windows.h>

#include "Win32FileOpener.h"

namespace avilng {

namespace {

// True when the text reached a place where the user or a caller can read it.
bool Print(HANDLE handle, const std::string& utf8)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR) {
        std::wstring wide = FromUtf8(utf8);
        DWORD written = 0;
        if (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
            // A console of our own that is hidden (started with SW_HIDE) shows nothing.
            HWND console = GetConsoleWindow();
            return console == nullptr || IsWindowVisible(console);
        }
        // A character device that is no console (a terminal Wine passes through).
    } else if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
        return false;
    }
    DWORD written = 0;
    return WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) &&
           written == utf8.size();
}

}  // namespace

void ShowMessage(const std::string& utf8, MessageKind kind)
{
    const bool isRefusal = kind == MessageKind::Refusal;
    HANDLE handle = GetStdHandle(isRefusal ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (Print(handle, utf8) || kind == MessageKind::Report)
        return;
    std::wstring text = FromUtf8(utf8);
    UINT icon = isRefusal ? MB_ICONWARNING : MB_ICONINFORMATION;
    MessageBoxW(nullptr, text.c_str(), L"QXAVILNG", MB_OK | icon | MB_SETFOREGROUND);
}

}  // namespace avilng
