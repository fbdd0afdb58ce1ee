#pragma once
// The private control interface of the Norvane Stream Switcher, for code in the
// same process. Find a filter with the module's exports GetInstanceList and
// GetInstance (below) or by QueryInterface on the filter.
//
// Track indexes are 0-based; default track numbers are 1-based. Text is ANSI in
// the system code page; name buffers hold 260 bytes (259 characters and the
// terminator).
#include <windows.h>
#include <oaidl.h>

// {66C598F4-C1E3-4968-9E5C-5C5295E60F3C}
inline constexpr IID IID_ISwitcherControl = {
    0x66c598f4, 0xc1e3, 0x4968, {0x9e, 0x5c, 0x5c, 0x52, 0x95, 0xe6, 0x0f, 0x3c}};

// {42F851FA-08C1-4098-8EBC-CC439B44C789}
inline constexpr CLSID CLSID_NorvaneStreamSwitcher = {
    0x42f851fa, 0x08c1, 0x4098, {0x8e, 0xbc, 0xcc, 0x43, 0x9b, 0x44, 0xc7, 0x89}};

struct ISwitcherControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE NextTrack() = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectTrack(LONG index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTrackName(LONG index, char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTrackName(LONG index, const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTrackLCID(LONG index, LCID* lcid) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTrackLCID(LONG index, LCID lcid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultTrack(LONG* number) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultTrack(LONG number) = 0;
    // Returns the index itself, not an HRESULT.
    virtual LONG STDMETHODCALLTYPE GetActiveTrack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSourceProperty(WCHAR* name, BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSourceFileName(LPCWSTR* path) = 0;
    // The media-content getters, in IAMMediaContent's order.
    virtual HRESULT STDMETHODCALLTYPE get_AuthorName(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Title(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Rating(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Description(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Copyright(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BaseURL(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LogoURL(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LogoIconURL(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WatermarkURL(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MoreInfoURL(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MoreInfoBannerImage(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MoreInfoBannerURL(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MoreInfoText(BSTR* value) = 0;
};

// The module's instance-table exports. The pointers they return are borrowed:
// use them only while the filter is known to live, and AddRef to keep one.
typedef ISwitcherControl** (WINAPI* PFN_GetInstanceList)();  // 1024 entries, null where free
// The switcher playing a file, however the path is spelt (letter case, 8.3 short
// form, slashes); null when none is.
typedef ISwitcherControl* (WINAPI* PFN_GetInstance)(LPCWSTR sourceFileName);
