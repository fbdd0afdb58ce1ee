#include "server/FileIdentity.h"
#include <new>

namespace {

bool EqualIgnoringCase(LPCWSTR a, LPCWSTR b)
{
    // Ordinal, as the file system compares names: no locale's rules apply.
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

WCHAR* FullPath(LPCWSTR path)
{
    DWORD chars = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (chars == 0)
        return nullptr;
    WCHAR* full = new (std::nothrow) WCHAR[chars];
    if (!full)
        return nullptr;
    DWORD written = GetFullPathNameW(path, chars, full, nullptr);
    if (written == 0 || written >= chars) {
        delete[] full;
        return nullptr;
    }
    return full;
}

}  // namespace

WCHAR* ResolvedPath(LPCWSTR path)
{
    if (!path || !path[0])
        return nullptr;
    WCHAR* full = FullPath(path);
    if (!full)
        return nullptr;
    // The long form exists only for a file that is there, as the filter's
    // file is while it plays it; another keeps its full form.
    DWORD chars = GetLongPathNameW(full, nullptr, 0);
    if (chars == 0)
        return full;
    WCHAR* longForm = new (std::nothrow) WCHAR[chars];
    DWORD written = longForm ? GetLongPathNameW(full, longForm, chars) : 0;
    if (written == 0 || written >= chars) {
        delete[] longForm;
        return full;
    }
    delete[] full;
    return longForm;
}

FileIdentity::FileIdentity(LPCWSTR path) : m_spelt(path), m_resolved(ResolvedPath(path)) {}

FileIdentity::~FileIdentity()
{
    delete[] m_resolved;
}

bool FileIdentity::SameAs(LPCWSTR otherPath) const
{
    if (!m_spelt || !otherPath)
        return false;
    if (EqualIgnoringCase(m_spelt, otherPath))
        return true;
    if (!m_resolved)
        return false;
    WCHAR* other = ResolvedPath(otherPath);
    bool same = other && EqualIgnoringCase(m_resolved, other);
    delete[] other;
    return same;
}
