#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

// A folder of its own in the temporary folder, with everything in it removed
// at the end. Paths are wide, so that file names outside the ANSI code page
// can be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Made() const { return m_made; }
    // Why the folder was not made: the call, the path and the error code.
    const std::string& Error() const { return m_error; }
    const std::wstring& Path() const { return m_path; }
    std::wstring PathOf(const std::wstring& name) const { return m_path + L"\\" + name; }

    // True once the files and empty folders in it are gone, which Wine's
    // helpers may delay.
    bool RemoveContents() const;
    // Removes the folder with what is in it, trying again for a while; true
    // once it is gone. The destructor does the same.
    bool Remove();

private:
    std::wstring m_path;
    std::string m_error;
    bool m_made = false;
};

bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
// The whole file; false when it cannot be read.
bool ReadFileBytes(const std::wstring& path, std::vector<uint8_t>* bytes);
// Why this thread's last WriteFileBytes or ReadFileBytes that failed did so:
// the call, the path and the error code.
std::string LastFileFailure();

std::string Utf8(const std::wstring& text);

}  // namespace qxtest
