#include "filter/SwitcherFilter.h"

STDMETHODIMP CSwitcherFilter::NextTrack() { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::SelectTrack(LONG) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::GetTrackName(LONG, char*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::SetTrackName(LONG, const char*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::GetTrackLCID(LONG, LCID*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::SetTrackLCID(LONG, LCID) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::GetDefaultTrack(LONG*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::SetDefaultTrack(LONG) { return E_NOTIMPL; }
STDMETHODIMP_(LONG) CSwitcherFilter::GetActiveTrack() { return 0; }
STDMETHODIMP CSwitcherFilter::GetSourceProperty(WCHAR*, BSTR*) { return E_NOTIMPL; }
STDMETHODIMP CSwitcherFilter::GetSourceFileName(LPCWSTR*) { return E_NOTIMPL; }
