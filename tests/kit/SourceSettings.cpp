#include "tests/kit/SourceSettings.h"
#include <windows.h>
#include <vector>

namespace qxtest {

namespace {

std::string TempFolder()
{
    char buffer[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(MAX_PATH, buffer);
    if (length == 0 || length > MAX_PATH)
        return ".\\";
    return buffer;
}

std::wstring Widen(const std::string& text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return {};
    std::vector<wchar_t> wide(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    return wide.data();
}

}  // namespace

SourceSettings::SourceSettings()
{
    static LONG counter = 0;
    std::string stem = TempFolder() + "qxtest-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(InterlockedIncrement(&counter));
    m_settingsPath = stem + ".qxt";
    m_mediaPath = Widen(stem + ".avi");
    DeleteFileA(m_settingsPath.c_str());
}

SourceSettings::~SourceSettings()
{
    // Drops the profile cache's copy before the file goes.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, m_settingsPath.c_str());
    DeleteFileA(m_settingsPath.c_str());
}

bool SourceSettings::Set(const char* key, const char* value)
{
    return WritePrivateProfileStringA("QXT", key, value, m_settingsPath.c_str()) != FALSE;
}

}  // namespace qxtest
