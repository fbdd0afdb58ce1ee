#pragma once
#include <windows.h>

// Whether two paths name the same file as Windows sees it: letter case does
// not count, nor does a short 8.3 form against its long form, a forward slash
// against a backslash or a relative path against its full one. A path to
// no file (yet) is compared in its full form.
class FileIdentity {
public:
    explicit FileIdentity(LPCWSTR path);
    ~FileIdentity();
    FileIdentity(const FileIdentity&) = delete;
    FileIdentity& operator=(const FileIdentity&) = delete;

    bool SameAs(LPCWSTR otherPath) const;

private:
    LPCWSTR m_spelt;
    WCHAR* m_resolved;  // null when the path cannot be resolved
};

// The full path, in its long form when the file is there, in a new array for
// delete[]; null for an empty path or one that cannot be made full.
WCHAR* ResolvedPath(LPCWSTR path);
