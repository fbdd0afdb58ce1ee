#include "tests/kit/RealMuxerFiles.h"
#include <windows.h>

namespace qxtest {

std::wstring RealMuxerFile(const wchar_t* name)
{
    WCHAR root[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"QX_BUILD", root, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::wstring path = std::wstring(L"Z:") + root + L"/real-muxers/" + name;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

}  // namespace qxtest
