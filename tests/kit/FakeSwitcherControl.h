#pragma once
#include <unknwn.h>

namespace qxtest {

// What a test source answers for the switcher's control interface when it
// poses as another stream switcher upstream. The switcher only asks whether
// the interface exists, so nothing beyond IUnknown is offered; references
// are the owner's.
class FakeSwitcherControl : public IUnknown {
public:
    explicit FakeSwitcherControl(IUnknown* owner) : m_pOwner(owner) {}
    virtual ~FakeSwitcherControl() = default;
    FakeSwitcherControl(const FakeSwitcherControl&) = delete;
    FakeSwitcherControl& operator=(const FakeSwitcherControl&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_pOwner->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_pOwner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_pOwner->Release(); }

private:
    IUnknown* m_pOwner;  // borrowed: this object lives inside its owner
};

}  // namespace qxtest
