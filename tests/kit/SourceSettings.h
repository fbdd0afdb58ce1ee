#pragma once
#include <string>

namespace qxtest {

// A media file path of its own for one test, and the settings file that the
// switcher reads beside it: the same path with "qxt" in place of the last
// three characters, section "QXT". Neither file needs to hold media; the
// settings file is deleted again at the end.
class SourceSettings {
public:
    SourceSettings();
    ~SourceSettings();
    SourceSettings(const SourceSettings&) = delete;
    SourceSettings& operator=(const SourceSettings&) = delete;

    // Writes one key of section "QXT"; false when the file cannot be written.
    bool Set(const char* key, const char* value);
    const std::wstring& MediaPath() const { return m_mediaPath; }

private:
    std::string m_settingsPath;
    std::wstring m_mediaPath;
};

}  // namespace qxtest
