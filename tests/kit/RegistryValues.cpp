#include "tests/kit/RegistryValues.h"

namespace qxtest {

namespace {

// Closes the key it holds at the end of the scope.
class OpenKey {
public:
    OpenKey(HKEY root, const std::wstring& key) : m_error(RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &m_key)) {}
    ~OpenKey()
    {
        if (m_error == ERROR_SUCCESS)
            RegCloseKey(m_key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    LONG Error() const { return m_error; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
    LONG m_error;
};

LONG ReadValue(HKEY root, const std::wstring& key, const wchar_t* name, DWORD* type, std::vector<BYTE>* bytes)
{
    OpenKey open(root, key);
    if (open.Error() != ERROR_SUCCESS)
        return open.Error();
    DWORD size = 0;
    LONG error = RegQueryValueExW(open.Get(), name, nullptr, type, nullptr, &size);
    if (error != ERROR_SUCCESS)
        return error;
    bytes->assign(size, 0);
    error = RegQueryValueExW(open.Get(), name, nullptr, type, bytes->empty() ? nullptr : bytes->data(), &size);
    bytes->resize(size);
    return error;
}

}  // namespace

LONG ReadRegistryString(HKEY root, const std::wstring& key, const wchar_t* name, std::wstring* value)
{
    DWORD type = 0;
    std::vector<BYTE> bytes;
    LONG error = ReadValue(root, key, name, &type, &bytes);
    if (error != ERROR_SUCCESS)
        return error;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    // The stored size counts the terminator, when there is one.
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    if (value)
        *value = text;
    return ERROR_SUCCESS;
}

LONG ReadRegistryBinary(HKEY root, const std::wstring& key, const wchar_t* name, std::vector<BYTE>* value)
{
    DWORD type = 0;
    std::vector<BYTE> bytes;
    LONG error = ReadValue(root, key, name, &type, &bytes);
    if (error != ERROR_SUCCESS)
        return error;
    if (type != REG_BINARY)
        return ERROR_INVALID_DATA;
    if (value)
        *value = bytes;
    return ERROR_SUCCESS;
}

bool RegistryKeyExists(HKEY root, const std::wstring& key)
{
    return OpenKey(root, key).Error() == ERROR_SUCCESS;
}

int CountRegistrySubkeys(HKEY root, const std::wstring& key)
{
    OpenKey open(root, key);
    if (open.Error() != ERROR_SUCCESS)
        return -1;
    DWORD subkeys = 0;
    if (RegQueryInfoKeyW(open.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return -1;
    return static_cast<int>(subkeys);
}

}  // namespace qxtest
