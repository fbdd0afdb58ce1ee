#pragma once
// The editor's file on POSIX systems: opened read-write and locked with an
// exclusive advisory lock, which is how programs there say "in use".
#include <string>

#include "tools/qxavilng/EditorRun.h"

namespace avilng {

class PosixFileOpener : public FileOpener {
public:
    explicit PosixFileOpener(std::string path) : m_path(std::move(path)) {}
    OpenFailure Open(std::unique_ptr<ByteFile>* file, std::string* detail) override;
    void Pause(std::chrono::milliseconds time) override;

private:
    std::string m_path;
};

}  // namespace avilng
