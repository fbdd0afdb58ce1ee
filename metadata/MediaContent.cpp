#include "filter/SwitcherFilter.h"

// The media-content getters, which ISwitcherControl offers too.
STDMETHODIMP CSwitcherFilter::get_AuthorName(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_Title(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_Rating(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_Description(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_Copyright(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_BaseURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_LogoURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_LogoIconURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_WatermarkURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_MoreInfoURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_MoreInfoBannerImage(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_MoreInfoBannerURL(BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::get_MoreInfoText(BSTR*) { return E_NOTIMPL; }
