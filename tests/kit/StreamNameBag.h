#pragma once
#include <dshow.h>
#include <string>

namespace qxtest {

// IPropertyBag of a splitter's output pin as Windows' AVI splitter documents
// it: Read of "name" gives the stream's name (its "strn"), E_INVALIDARG when
// the stream has none; Write fails. Its IUnknown is its owner's.
class StreamNameBag : public IPropertyBag {
public:
    explicit StreamNameBag(IUnknown* owner) : m_pOwner(owner) {}
    virtual ~StreamNameBag() = default;
    StreamNameBag(const StreamNameBag&) = delete;
    StreamNameBag& operator=(const StreamNameBag&) = delete;

    void SetName(const std::wstring& name) { m_name = name; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_pOwner->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_pOwner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_pOwner->Release(); }

    STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override
    {
        if (!name || !value)
            return E_POINTER;
        if (lstrcmpW(name, L"name") != 0 || m_name.empty())
            return E_INVALIDARG;
        V_VT(value) = VT_BSTR;
        V_BSTR(value) = SysAllocString(m_name.c_str());
        return V_BSTR(value) ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP Write(LPCOLESTR, VARIANT*) override { return E_FAIL; }

private:
    IUnknown* m_pOwner;
    std::wstring m_name;
};

}  // namespace qxtest
