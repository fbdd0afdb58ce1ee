#include "tests/kit/RecordingPageSite.h"

namespace qxtest {

ComRef<RecordingPageSite> RecordingPageSite::Create()
{
    return ComRef<RecordingPageSite>::Adopt(new RecordingPageSite());
}

STDMETHODIMP RecordingPageSite::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
        *ppv = static_cast<IPropertyPageSite*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) RecordingPageSite::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) RecordingPageSite::Release()
{
    LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP RecordingPageSite::OnStatusChange(DWORD flags)
{
    m_statusChanges.push_back(flags);
    return S_OK;
}

STDMETHODIMP RecordingPageSite::GetLocaleID(LCID* lcid)
{
    if (!lcid)
        return E_POINTER;
    *lcid = LOCALE_USER_DEFAULT;
    return S_OK;
}

STDMETHODIMP RecordingPageSite::GetPageContainer(IUnknown** container)
{
    if (container)
        *container = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP RecordingPageSite::TranslateAccelerator(MSG*)
{
    return S_FALSE;
}

}  // namespace qxtest
