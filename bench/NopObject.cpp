#include "bench/NopObject.h"
#include <new>

namespace qxbench {

const IID IID_INopReceiver = {0x4b7e2d10, 0x91c3, 0x4a52, {0x8e, 0x6f, 0x30, 0x2a, 0x7d, 0x15, 0xc4, 0x10}};

namespace {

class NopReceiver : public INopReceiver {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_INopReceiver) {
            *ppv = static_cast<INopReceiver*>(this);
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

    STDMETHODIMP Receive(IMediaSample*) override { return S_OK; }

private:
    virtual ~NopReceiver() = default;
    volatile LONG m_cRef = 1;
};

}  // namespace

HRESULT CreateNopReceiver(IUnknown** object)
{
    if (!object)
        return E_POINTER;
    *object = new (std::nothrow) NopReceiver();
    return *object ? S_OK : E_OUTOFMEMORY;
}

}  // namespace qxbench
