#pragma once
#include <unknwn.h>
#include <utility>

namespace qxtest {

// Owns one reference to a COM interface, so that a failing assertion in the
// middle of a test still releases what the test holds.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef& other) : m_p(other.m_p) { AddRefIfAny(); }
    ComRef(ComRef&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~ComRef() { Reset(); }

    ComRef& operator=(const ComRef& other)
    {
        if (this != &other) {
            ComRef copy(other);
            std::swap(m_p, copy.m_p);
        }
        return *this;
    }
    ComRef& operator=(ComRef&& other) noexcept
    {
        if (this != &other) {
            Reset();
            std::swap(m_p, other.m_p);
        }
        return *this;
    }

    // Takes over a reference the caller already owns.
    static ComRef Adopt(T* p)
    {
        ComRef r;
        r.m_p = p;
        return r;
    }
    // Adds a reference of its own.
    static ComRef Share(T* p)
    {
        ComRef r;
        r.m_p = p;
        r.AddRefIfAny();
        return r;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // For out-parameters: drops what is held and hands out the slot.
    T** Put()
    {
        Reset();
        return &m_p;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    void Reset()
    {
        if (m_p) {
            T* p = m_p;
            m_p = nullptr;
            p->Release();
        }
    }
    // Releases the reference and returns what Release reported.
    ULONG ReleaseAndCount()
    {
        if (!m_p)
            return 0;
        T* p = m_p;
        m_p = nullptr;
        return p->Release();
    }

    template <class U>
    ComRef<U> As(REFIID iid) const
    {
        ComRef<U> out;
        if (m_p)
            m_p->QueryInterface(iid, out.PutVoid());
        return out;
    }

private:
    void AddRefIfAny()
    {
        if (m_p)
            m_p->AddRef();
    }

    T* m_p = nullptr;
};

// The reference count an object reports right now (AddRef, then Release).
inline ULONG RefCount(IUnknown* unknown)
{
    if (!unknown)
        return 0;
    unknown->AddRef();
    return unknown->Release();
}

}  // namespace qxtest
