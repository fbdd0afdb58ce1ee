#pragma once
#include <new>
#include <vector>

// Ordered list of object pointers: append, walk, tail, count, remove all.
// It owns nothing; callers delete what the pointers point at.
template <class T>
class CGenericList {
public:
    bool AddTail(T* item)
    {
        try {
            m_items.push_back(item);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    T* Get(int i) const { return (i >= 0 && i < GetCount()) ? m_items[i] : nullptr; }
    T* GetHead() const { return m_items.empty() ? nullptr : m_items.front(); }
    T* GetTail() const { return m_items.empty() ? nullptr : m_items.back(); }
    void RemoveAll() { m_items.clear(); }
    typename std::vector<T*>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<T*> m_items;
};
