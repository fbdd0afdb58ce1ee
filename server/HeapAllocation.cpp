// The module allocates from the process heap and never throws: replacing the
// global allocation functions keeps the C++ runtime's exception machinery, and
// its size, out of QXSwitch.ax. Every allocation in the module is nothrow.
#include <windows.h>
#include <new>

void* operator new(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1); }
void* operator new[](size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1); }
void operator delete(void* p) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete[](void* p) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete(void* p, size_t) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete[](void* p, size_t) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
