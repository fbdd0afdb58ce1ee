/*
 * Makes a private copy of the built module in the temporary folder, loads it and creates switchers
 * through its exported class factory, without the registry. The constructor goes step by step and
 * stops at the first failure, leaving the reason in m_error, so callers check Loaded() before use.
 * Folder names carry a trailing backslash throughout, because file names are appended to them
 * directly.
 */
#include "tests/kit/ModuleCopy.h"
#include "tests/kit/SwitcherIds.h"
#include <vector>

namespace qxtest {

std::wstring ProgramFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // A path that does not fit is cut and the buffer's size returned, so a length equal to the
        // size means another try with twice the room: 260, then 520. Zero is a failure and gives
        // an empty string.
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            break;
        buffer.resize(buffer.size() * 2);
    }
    std::wstring path(buffer.data());
    size_t slash = path.find_last_of(L"\\/");
    // The separator is kept: C:\\bin\\tests.exe gives C:\\bin\\. A path without one gives an empty
    // folder.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

void RemoveFolder(const std::wstring& folder)
{
    // The folder must end with a backslash, or the pattern would search its parent. A missing
    // folder is passed over silently, and one with a subfolder stays, since RemoveDirectoryW takes
    // empty folders only.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((folder + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

ModuleCopy::ModuleCopy(const std::wstring& name)
{
    wchar_t temp[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, temp);
    // GetTempPathW reports a buffer that is too small by returning the size it needs, hence the
    // upper check.
    if (length == 0 || length >= MAX_PATH) {
        m_error = L"no temporary folder, error " + std::to_wstring(GetLastError());
        return;
    }
    // The process id keeps test programs running side by side apart; copies within one process
    // need different names.
    m_folder = std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    RemoveFolder(m_folder);  // a leftover of an earlier process with the same id
    if (!CreateDirectoryW(m_folder.c_str(), nullptr)) {
        m_error = L"cannot create " + m_folder + L", error " + std::to_wstring(GetLastError());
        return;
    }
    std::wstring source = BuiltModulePath();
    std::wstring copy = m_folder + L"QXSwitch.ax";
    if (!CopyFileW(source.c_str(), copy.c_str(), TRUE)) {
        m_error = L"cannot copy " + source + L" to " + copy + L", error " + std::to_wstring(GetLastError());
        return;
    }
    m_module = LoadLibraryW(copy.c_str());
    if (!m_module) {
        m_error = L"LoadLibrary failed for " + copy + L", error " + std::to_wstring(GetLastError());
        return;
    }
    m_getClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
    m_canUnloadNow =
        reinterpret_cast<PlainFn>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllCanUnloadNow")));
    if (!m_getClassObject || !m_canUnloadNow) {
        m_error = copy + L" lacks DllGetClassObject or DllCanUnloadNow";
        FreeLibrary(m_module);
        m_module = nullptr;
    }
}

ModuleCopy::~ModuleCopy()
{
    // Unloading comes first, because Windows does not delete a DLL that is still mapped. Filters
    // made from this copy must be released before, as their code goes with it.
    if (m_module)
        FreeLibrary(m_module);
    if (!m_folder.empty())
        RemoveFolder(m_folder);
}

ComRef<IBaseFilter> ModuleCopy::CreateSwitcher(HRESULT* result) const
{
    ComRef<IBaseFilter> filter;
    ComRef<IClassFactory> factory;
    // On failure the returned reference is empty and the code goes to result, which may be null.
    HRESULT hr = m_getClassObject ? m_getClassObject(kClsidSwitcher, IID_IClassFactory, factory.PutVoid())
                                  : E_UNEXPECTED;
    if (SUCCEEDED(hr))
        hr = factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid());
    if (result)
        *result = hr;
    return filter;
}

HRESULT ModuleCopy::CanUnloadNow() const
{
    return m_canUnloadNow ? m_canUnloadNow() : E_UNEXPECTED;
}

}  // namespace qxtest
