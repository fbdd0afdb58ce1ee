#pragma once
// The editor's file on Windows: opened for reading and writing with no
// sharing, so that a player or another editor holding it makes the open fail
// and nobody changes it while it is patched.
#include <string>

#include "tools/qxavilng/EditorRun.h"

namespace avilng {

class Win32FileOpener : public FileOpener {
public:
    explicit Win32FileOpener(std::wstring path) : m_path(std::move(path)) {}
    OpenFailure Open(std::unique_ptr<ByteFile>* file, std::string* detail) override;
    void Pause(std::chrono::milliseconds time) override;

private:
    std::wstring m_path;
};

// UTF-8 for messages.
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

}  // namespace avilng
