#include "tests/kit/ScratchFolder.h"

#include "tests/kit/Win32Error.h"
#include <windows.h>

namespace qxtest {

ScratchFolder::ScratchFolder(const std::wstring& prefix)
{
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length > MAX_PATH) {
        m_error = CallFailure("GetTempPathW", L"the temporary folder, for " + prefix);
        return;
    }
    // A program that a watchdog ended leaves its folders behind, and Wine
    // gives process ids out again: a name already taken is passed over.
    static LONG counter = 0;
    for (int attempt = 0; attempt < 1000 && !m_made; ++attempt) {
        m_path = std::wstring(temp) + prefix + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(InterlockedIncrement(&counter));
        m_made = CreateDirectoryW(m_path.c_str(), nullptr) != FALSE;
        DWORD error = m_made ? ERROR_SUCCESS : GetLastError();
        if (!m_made)
            m_error = CallFailure("CreateDirectoryW", m_path, error);
        if (!m_made && error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (m_made)
        m_error.clear();
}

ScratchFolder::~ScratchFolder()
{
    Remove();
}

bool ScratchFolder::Remove()
{
    if (!m_made)
        return true;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (RemoveContents() && RemoveDirectoryW(m_path.c_str())) {
            m_made = false;
            return true;
        }
        Sleep(100);
    }
    return false;
}

bool ScratchFolder::RemoveContents() const
{
    bool all = true;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((m_path + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring path = PathOf(name);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            all = RemoveDirectoryW(path.c_str()) && all;
        else
            all = DeleteFileW(path.c_str()) && all;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return all;
}

namespace {

thread_local std::string t_lastFileFailure;

bool FileFailed(const char* call, const std::wstring& path, DWORD error)
{
    t_lastFileFailure = CallFailure(call, path, error);
    return false;
}

}  // namespace

std::string LastFileFailure()
{
    return t_lastFileFailure;
}

bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FileFailed("CreateFileW for writing", path, GetLastError());
    DWORD written = 0;
    BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    if (!ok)
        return FileFailed("WriteFile", path, error);
    if (written != bytes.size())
        return FileFailed("WriteFile, short", path, ERROR_WRITE_FAULT);
    return true;
}

bool ReadFileBytes(const std::wstring& path, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FileFailed("CreateFileW for reading", path, GetLastError());
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) != FALSE;
    const char* failed = ok ? nullptr : "GetFileSizeEx";
    if (ok && size.QuadPart > 0) {
        bytes->resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr) && got == bytes->size();
        failed = ok ? nullptr : "ReadFile";
    }
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    return ok || FileFailed(failed, path, error == ERROR_SUCCESS ? ERROR_HANDLE_EOF : error);
}

std::string Utf8(const std::wstring& text)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string out(static_cast<size_t>(bytes - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    return out;
}

}  // namespace qxtest
