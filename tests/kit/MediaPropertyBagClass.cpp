/*
 * Registers one static class factory with COM for as long as a MediaPropertyBagClass exists, so
 * that in-process creation by CLSID ends in BagFactory::CreateInstance. The bags made there keep
 * name and VARIANT pairs in a vector and live by their own reference count, not by the
 * registration. Each bag counts itself in two process-wide counters, which the static methods read
 * back. COM must be initialised on the thread before the registration object is built and stay so
 * until it is destroyed.
 */
#include "tests/kit/MediaPropertyBagClass.h"
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qxtest {

namespace {

// Changed with interlocked calls, since bags may be made and released on different threads. The
// live count falls again; the created count never does, so a caller compares it before and after.
volatile LONG g_liveBags = 0;
volatile LONG g_bagsCreated = 0;

class MediaPropertyBag : public IMediaPropertyBag {
public:
    MediaPropertyBag()
    {
        InterlockedIncrement(&g_liveBags);
        InterlockedIncrement(&g_bagsCreated);
    }
    virtual ~MediaPropertyBag()
    {
        // VARIANT has no destructor: without this, the strings and interface pointers the entries
        // own would leak.
        for (auto& entry : m_entries)
            VariantClear(&entry.second);
        InterlockedDecrement(&g_liveBags);
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPropertyBag || riid == IID_IMediaPropertyBag) {
            *ppv = static_cast<IMediaPropertyBag*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG left = InterlockedDecrement(&m_cRef);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override
    {
        if (!name || !value)
            return E_POINTER;
        for (auto& entry : m_entries) {
            // An exact, case-sensitive comparison. The first match wins, so of two entries with
            // one name the older is read. VariantCopy clears its target first, so the caller must
            // pass an initialised VARIANT.
            if (entry.first == name)
                return VariantCopy(value, &entry.second);
        }
        return E_INVALIDARG;
    }

    STDMETHODIMP Write(LPCOLESTR name, VARIANT* value) override
    {
        if (!name || !value)
            return E_POINTER;
        try {
            m_entries.emplace_back(name, VARIANT{});
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // VariantCopy clears the target before it copies, so the new entry must be a valid empty
        // VARIANT by then.
        VariantInit(&m_entries.back().second);
        return VariantCopy(&m_entries.back().second, value);
    }

    STDMETHODIMP EnumProperty(ULONG index, VARIANT* name, VARIANT* value) override
    {
        if (!name || !value)
            return E_POINTER;
        // With two entries, indexes 0 and 1 succeed and 2 ends the enumeration with this code.
        if (index >= m_entries.size())
            return HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS);
        const auto& entry = m_entries[index];
        // The name is overwritten without being cleared, so the caller passes it empty; the value
        // is cleared by VariantCopy and must be initialised.
        V_VT(name) = VT_BSTR;
        V_BSTR(name) = SysAllocStringLen(entry.first.data(), static_cast<UINT>(entry.first.size()));
        if (!V_BSTR(name))
            return E_OUTOFMEMORY;
        HRESULT hr = VariantCopy(value, const_cast<VARIANT*>(&entry.second));
        // Frees the name already handed out, so that a failed copy leaves the caller no string to
        // release.
        if (FAILED(hr))
            VariantClear(name);
        return hr;
    }

private:
    // Starts at the creator's own reference, which CreateInstance gives back.
    volatile LONG m_cRef = 1;
    std::vector<std::pair<std::wstring, VARIANT>> m_entries;
};

class BagFactory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // One static object: COM's references do not decide its life.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        MediaPropertyBag* bag = new (std::nothrow) MediaPropertyBag;
        if (!bag)
            return E_OUTOFMEMORY;
        // The query raises the count from 1 to 2 and Release leaves 1 for the caller. For an
        // unsupported interface the count goes from 1 to 0 and the bag deletes itself.
        HRESULT hr = bag->QueryInterface(riid, ppv);
        bag->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

BagFactory g_factory;

}  // namespace

MediaPropertyBagClass::MediaPropertyBagClass()
{
    m_hr = CoRegisterClassObject(CLSID_MediaPropertyBag, &g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                 &m_cookie);
}

MediaPropertyBagClass::~MediaPropertyBagClass()
{
    // The cookie means something only after a successful registration.
    if (SUCCEEDED(m_hr))
        CoRevokeClassObject(m_cookie);
}

LONG MediaPropertyBagClass::LiveBags()
{
    return g_liveBags;
}

LONG MediaPropertyBagClass::BagsCreated()
{
    return g_bagsCreated;
}

}  // namespace qxtest
