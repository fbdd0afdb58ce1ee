/*
 * Opens a path exclusively for the editor and gives it byte access at absolute offsets, with
 * system errors translated into OpenFailure values and readable text. Open asks for the attributes
 * first, then opens the file, then checks what kind of object the handle refers to; the caller
 * receives the object only after the last check. Each read or write carries its own offset, so the
 * calls do not depend on a current file position. The UTF-8 conversions at the end also serve the
 * error text.
 */
#include "Win32FileOpener.h"

#include <windows.h>

namespace avilng {

namespace {

class Win32ByteFile : public ByteFile {
public:
    explicit Win32ByteFile(HANDLE handle) : m_handle(handle) {}
    ~Win32ByteFile() override { CloseHandle(m_handle); }
    Win32ByteFile(const Win32ByteFile&) = delete;
    Win32ByteFile& operator=(const Win32ByteFile&) = delete;

    bool Size(uint64_t* size) override
    {
        LARGE_INTEGER length;
        if (!GetFileSizeEx(m_handle, &length) || length.QuadPart < 0)
            return false;
        *size = static_cast<uint64_t>(length.QuadPart);
        return true;
    }

    // Succeeds only when the whole range was read; on failure the buffer may already hold its
    // first part.
    bool ReadAt(uint64_t offset, void* buffer, size_t bytes) override
    {
        char* out = static_cast<char*>(buffer);
        while (bytes > 0) {
            // ReadFile takes a 32-bit count while size_t may be wider, so large requests go in
            // pieces of at most 256 MiB: 300 MiB is read as 256 and then 44.
            DWORD chunk = bytes > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes);
            DWORD done = 0;
            OVERLAPPED at = At(offset);
            // A read that brings nothing must end the loop, or a range past the end of the file
            // would be retried forever.
            if (!ReadFile(m_handle, out, chunk, &done, &at) || done == 0)
                return false;
            out += done;
            offset += done;
            bytes -= done;
        }
        return true;
    }

    // Works in chunks like ReadAt. When a later chunk fails, the earlier ones are already in the
    // file.
    bool WriteAt(uint64_t offset, const void* data, size_t bytes) override
    {
        const char* in = static_cast<const char*>(data);
        while (bytes > 0) {
            DWORD chunk = bytes > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes);
            DWORD done = 0;
            OVERLAPPED at = At(offset);
            if (!WriteFile(m_handle, in, chunk, &done, &at) || done == 0)
                return false;
            in += done;
            offset += done;
            bytes -= done;
        }
        return true;
    }

private:
    // A synchronous handle reads and writes at the OVERLAPPED's offset.
    static OVERLAPPED At(uint64_t offset)
    {
        OVERLAPPED at = {};
        // The 64-bit offset is split into two halves: 0x123456789 gives Offset 0x23456789 and
        // OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        return at;
    }

    HANDLE m_handle;
};

// Gives the system's wording followed by the number, or the number alone when the system has no
// text for it.
std::string SystemText(DWORD error)
{
    WCHAR* text = nullptr;
    // With ALLOCATE_BUFFER the function stores a pointer to its own buffer, so it gets the address
    // of text, cast to the declared type. IGNORE_INSERTS is needed because no arguments are passed
    // for placeholders such as %1.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring words = length && text ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    // System messages end in a full stop and a line break; without the trim these would stand
    // before the comma, as in "not found.\r\n, error 2".
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' ||
                              words.back() == L'.'))
        words.pop_back();
    char code[32];
    wsprintfA(code, "error %lu", static_cast<unsigned long>(error));
    return words.empty() ? std::string(code) : ToUtf8(words) + ", " + code;
}

OpenFailure FromError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return OpenFailure::NotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return OpenFailure::InUse;
    case ERROR_ACCESS_DENIED:
        return OpenFailure::Denied;
    case ERROR_WRITE_PROTECT:
        return OpenFailure::ReadOnly;
    default:
        return OpenFailure::Other;
    }
}

}  // namespace

OpenFailure Win32FileOpener::Open(std::unique_ptr<ByteFile>* file, std::string* detail)
{
    DWORD attributes = GetFileAttributesW(m_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Read before SystemText, whose own system calls may replace the last error.
        DWORD error = GetLastError();
        *detail = SystemText(error);
        return FromError(error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return OpenFailure::NotAFile;
    // Asked before the open, because CreateFileW reports a read-only file as access denied, which
    // would come out as Denied instead of ReadOnly.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return OpenFailure::ReadOnly;

    HANDLE handle = CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        *detail = SystemText(error);
        return FromError(error);
    }
    std::unique_ptr<Win32ByteFile> owner(new Win32ByteFile(handle));
    // Device names such as NUL can be opened like files; owner closes the handle on this return.
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return OpenFailure::NotAFile;
    *file = std::move(owner);
    return OpenFailure::None;
}

void Win32FileOpener::Pause(std::chrono::milliseconds time) { Sleep(static_cast<DWORD>(time.count())); }

// The first call measures, the second converts. Lengths are passed explicitly, so no terminator is
// counted; the API rejects a length of 0, hence the early return. A failed measurement gives an
// empty string.
std::string ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
    std::string out(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], bytes, nullptr,
                            nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    int chars = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // The size is in UTF-16 units, so a character outside the basic plane takes two.
    std::wstring out(chars > 0 ? static_cast<size_t>(chars) : 0, L'\0');
    if (chars > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], chars);
    return out;
}

}  // namespace avilng
