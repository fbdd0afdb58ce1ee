#pragma once
#include <windows.h>

// Ordered list of object pointers: append, walk, tail, count, remove all.
// It owns nothing; callers delete what the pointers point at. Storage grows
// from the process heap, so the list needs no C++ runtime support.
template <class T>
class CGenericList {
public:
    CGenericList() = default;
    ~CGenericList() { Free(); }
    CGenericList(const CGenericList&) = delete;
    CGenericList& operator=(const CGenericList&) = delete;

    bool AddTail(T* item)
    {
        if (m_count == m_capacity && !Grow())
            return false;
        m_items[m_count++] = item;
        return true;
    }
    int GetCount() const { return m_count; }
    T* Get(int i) const { return (i >= 0 && i < m_count) ? m_items[i] : nullptr; }
    T* GetHead() const { return m_count ? m_items[0] : nullptr; }
    T* GetTail() const { return m_count ? m_items[m_count - 1] : nullptr; }
    void RemoveAll() { m_count = 0; }
    T* const* begin() const { return m_items; }
    T* const* end() const { return m_items + m_count; }

private:
    bool Grow()
    {
        int capacity = m_capacity ? m_capacity * 2 : 10;
        SIZE_T bytes = static_cast<SIZE_T>(capacity) * sizeof(T*);
        void* grown = m_items ? HeapReAlloc(GetProcessHeap(), 0, m_items, bytes) : HeapAlloc(GetProcessHeap(), 0, bytes);
        if (!grown)
            return false;
        m_items = static_cast<T**>(grown);
        m_capacity = capacity;
        return true;
    }
    void Free()
    {
        if (m_items)
            HeapFree(GetProcessHeap(), 0, m_items);
        m_items = nullptr;
        m_count = m_capacity = 0;
    }

    T** m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};
