#include "tests/kit/Win32Error.h"
#include "tests/kit/ScratchFolder.h"

namespace qxtest {

std::string Win32ErrorText(DWORD code)
{
    std::string text = "error " + std::to_string(code);
    WCHAR message[512] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  message, 512, nullptr);
    while (length > 0 && (message[length - 1] == L'\n' || message[length - 1] == L'\r' || message[length - 1] == L' '))
        message[--length] = L'\0';
    if (length > 0)
        text += " (" + Utf8(message) + ")";
    return text;
}

std::string CallFailure(const char* call, const std::wstring& asked, DWORD code)
{
    return std::string(call) + "(" + Utf8(asked) + "): " + Win32ErrorText(code);
}

std::string CallFailure(const char* call, const std::wstring& asked)
{
    return CallFailure(call, asked, GetLastError());
}

}  // namespace qxtest
