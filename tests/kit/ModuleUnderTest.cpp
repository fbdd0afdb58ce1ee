/*
 * Loads the built module once per process and forwards calls to its exports, looked up by name.
 * The private constructor runs at the first Instance() call and records either the entry points or
 * the reason for failure. Both CreateSwitcher overloads take the same path: class object, class
 * factory, then a new filter.
 */
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/ModuleCopy.h"
#include "tests/kit/SwitcherIds.h"
#include <vector>

namespace qxtest {

namespace {

template <class Fn>
Fn Export(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

ModuleUnderTest& ModuleUnderTest::Instance()
{
    // The language runs this initialisation once, even if threads arrive together. A failed load
    // is therefore kept too and not tried again.
    static ModuleUnderTest module;
    return module;
}

ModuleUnderTest::ModuleUnderTest()
{
    m_path = BuiltModulePath();
    m_module = LoadLibraryW(m_path.c_str());
    if (!m_module) {
        m_error = L"LoadLibrary failed for " + m_path + L", error " + std::to_wstring(GetLastError());
        return;
    }
    m_getClassObject = Export<GetClassObjectFn>(m_module, "DllGetClassObject");
    m_canUnloadNow = Export<PlainFn>(m_module, "DllCanUnloadNow");
    m_registerServer = Export<PlainFn>(m_module, "DllRegisterServer");
    m_unregisterServer = Export<PlainFn>(m_module, "DllUnregisterServer");
    // The two registration exports are not required here; if one is missing, its method returns
    // E_UNEXPECTED.
    if (!m_getClassObject || !m_canUnloadNow) {
        m_error = m_path + L" lacks DllGetClassObject or DllCanUnloadNow";
        FreeLibrary(m_module);
        m_module = nullptr;
    }
}

HRESULT ModuleUnderTest::GetClassObject(REFCLSID clsid, REFIID iid, void** ppv) const
{
    if (!m_getClassObject)
        return E_UNEXPECTED;
    return m_getClassObject(clsid, iid, ppv);
}

HRESULT ModuleUnderTest::CanUnloadNow() const
{
    return m_canUnloadNow ? m_canUnloadNow() : E_UNEXPECTED;
}

HRESULT ModuleUnderTest::RegisterServer() const
{
    return m_registerServer ? m_registerServer() : E_UNEXPECTED;
}

HRESULT ModuleUnderTest::UnregisterServer() const
{
    return m_unregisterServer ? m_unregisterServer() : E_UNEXPECTED;
}

// The output is cleared before anything can fail, so early failures leave it null. On success the
// caller owns the reference.
HRESULT ModuleUnderTest::CreateSwitcher(IBaseFilter** filter) const
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    ComRef<IClassFactory> factory;
    HRESULT hr = GetClassObject(kClsidSwitcher, IID_IClassFactory, factory.PutVoid());
    if (FAILED(hr))
        return hr;
    // A success code without an object is turned into a failure before the pointer is used.
    if (!factory)
        return E_UNEXPECTED;
    return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

ComRef<IBaseFilter> ModuleUnderTest::CreateSwitcher(HRESULT* result) const
{
    ComRef<IBaseFilter> filter;
    HRESULT hr = CreateSwitcher(filter.Put());
    if (result)
        *result = hr;
    return filter;
}

}  // namespace qxtest
