#include "filter/SwitcherFilter.h"

namespace {

// One getter: the first tag of that name, as a new string for the caller.
HRESULT ContentTag(CSwitcherFilter* filter, const WCHAR* tag, BSTR* value)
{
    if (!value)
        return E_POINTER;
    // The lookup takes a writable name; with a BSTR to fill it writes nothing,
    // but a copy keeps the constant names constant.
    WCHAR name[16];
    lstrcpynW(name, tag, 16);
    ASSERT_MAY_TAKE_SWITCH_LOCK(filter);
    CAutoLock lock(&filter->SwitchLock());
    return filter->Catalogue().FindInfoTag(name, value);
}

}  // namespace

// The media-content getters, which ISwitcherControl offers too.
STDMETHODIMP CSwitcherFilter::get_AuthorName(BSTR* value) { return ContentTag(this, L"INFO/IART", value); }
STDMETHODIMP CSwitcherFilter::get_Title(BSTR* value) { return ContentTag(this, L"INFO/INAM", value); }
STDMETHODIMP CSwitcherFilter::get_Rating(BSTR* value) { return ContentTag(this, L"INFO/IRTD", value); }
STDMETHODIMP CSwitcherFilter::get_Description(BSTR* value) { return ContentTag(this, L"INFO/ICMT", value); }
STDMETHODIMP CSwitcherFilter::get_Copyright(BSTR* value) { return ContentTag(this, L"INFO/ICOP", value); }
STDMETHODIMP CSwitcherFilter::get_BaseURL(BSTR* value) { return ContentTag(this, L"INFO/IBSU", value); }
STDMETHODIMP CSwitcherFilter::get_LogoURL(BSTR* value) { return ContentTag(this, L"INFO/ILGU", value); }
STDMETHODIMP CSwitcherFilter::get_LogoIconURL(BSTR* value) { return ContentTag(this, L"INFO/ILIU", value); }
STDMETHODIMP CSwitcherFilter::get_WatermarkURL(BSTR* value) { return ContentTag(this, L"INFO/IWMU", value); }
STDMETHODIMP CSwitcherFilter::get_MoreInfoURL(BSTR* value) { return ContentTag(this, L"INFO/IMIU", value); }
STDMETHODIMP CSwitcherFilter::get_MoreInfoBannerImage(BSTR* value) { return ContentTag(this, L"INFO/IMBI", value); }
STDMETHODIMP CSwitcherFilter::get_MoreInfoBannerURL(BSTR* value) { return ContentTag(this, L"INFO/IMBU", value); }
STDMETHODIMP CSwitcherFilter::get_MoreInfoText(BSTR* value) { return ContentTag(this, L"INFO/IMIT", value); }
