/*
 * Runs a dialog resource as a property page inside a frame's window. The frame gives the page a
 * site and one object, then activates it, which creates the dialog and ties it to the page through
 * DWLP_USER so that DialogProc can route messages to OnReceiveMessage. Derived pages do their work
 * in the On hooks. m_bObjectSet gates Activate and Apply, m_Dlg tells whether a dialog exists, and
 * m_bDirty whether there are edits to write.
 */
#include "BasePropertyPage.h"
#include "ClassFactory.h"
#include <cstring>

namespace {

// Stands in for the page's procedure while the dialog is only measured.
INT_PTR CALLBACK MeasureProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

bool IsShowCommand(UINT command)
{
    // Other commands, such as SW_MINIMIZE, make Show return E_INVALIDARG.
    return command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_HIDE;
}

}  // namespace

CBasePropertyPage::CBasePropertyPage(LPCWSTR name, LPUNKNOWN outer, int dialogId, int titleId)
    : CUnknown(name, outer), m_DialogId(dialogId), m_TitleId(titleId)
{
}

CBasePropertyPage::~CBasePropertyPage()
{
    // The last release has already cleared the site. This covers a page deleted without one, as
    // CClassFactory::CreateInstance does when construction reports a failure.
    if (m_pPageSite)
        m_pPageSite->Release();
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IPropertyPage)
        return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// The cleanup calls hooks that may take and drop references on the page. With the count put back
// to 1, such a pair goes 1, 2, 1; from 0 it would reach 0 again and delete the page twice.
ULONG STDMETHODCALLTYPE CBasePropertyPage::NonDelegatingRelease()
{
    LONG left = InterlockedDecrement(&m_cRef);
    if (left > 0)
        return static_cast<ULONG>(left);
    // Held above zero while the page lets go of what the frame left with it.
    m_cRef = 1;
    // A dialog outliving the page would call into freed memory.
    if (m_Dlg)
        Deactivate();
    SetPageSite(nullptr);
    // Done before the delete because a destructor of this class would no longer reach a derived
    // OnDisconnect. The hook also runs when no object was ever connected, so overrides must allow
    // for that.
    SetObjects(0, nullptr);
    delete this;
    return 0;
}

// WM_STYLECHANGING arrives before the new style takes effect, so a bit added to styleNew survives
// whatever style the frame asks for. Overrides should pass on messages they do not handle to keep
// this.
INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The frame moves the keyboard focus into the page only while the page
    // says it holds controls of its own.
    if (message == WM_STYLECHANGING && wParam == static_cast<WPARAM>(GWL_EXSTYLE) && lParam)
        reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew |= WS_EX_CONTROLPARENT;
    // Everything else gets the dialog manager's default handling.
    return FALSE;
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CBasePropertyPage* page;
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        page = reinterpret_cast<CBasePropertyPage*>(lParam);
        if (!page)
            return TRUE;
        // CreateDialogParamW has not returned yet, so the handle is stored here for a
        // WM_INITDIALOG handler that uses m_Dlg.
        page->m_Dlg = hwnd;
    } else {
        // Messages that come before WM_INITDIALOG find no page yet.
        page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(hwnd, DWLP_USER));
        if (!page)
            return FALSE;
    }
    return page->OnReceiveMessage(hwnd, message, wParam, lParam);
}

// A second site is refused until the first is cleared with null. Clearing when there is none
// succeeds.
STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* site)
{
    if (site) {
        if (m_pPageSite)
            return E_UNEXPECTED;
        m_pPageSite = site;
        m_pPageSite->AddRef();
    } else if (m_pPageSite) {
        IPropertyPageSite* old = m_pPageSite;
        // Cleared before the release, so that code run by it no longer finds the old site.
        m_pPageSite = nullptr;
        old->Release();
    }
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL)
{
    if (!rect)
        return E_POINTER;
    if (!m_bObjectSet || m_Dlg)
        return E_UNEXPECTED;
    HWND dialog = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_DialogId), parent, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    if (!dialog) {
        DWORD error = GetLastError();
        // HRESULT_FROM_WIN32(0) is S_OK, which would report success without a dialog, hence the
        // fallback for a zero error code.
        return error ? HRESULT_FROM_WIN32(error) : E_OUTOFMEMORY;
    }
    m_Dlg = dialog;
    SetWindowLongPtrW(m_Dlg, GWL_EXSTYLE, GetWindowLongPtrW(m_Dlg, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    // The page is filled and placed before Show, so the user does not see it empty or in the wrong
    // spot.
    OnActivate();
    Move(rect);
    return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate()
{
    if (!m_Dlg)
        return E_UNEXPECTED;
    // The hook comes first, while the controls still exist and can be read.
    OnDeactivate();
    HWND dialog = m_Dlg;
    // Whatever the window still receives no longer reaches the page, even
    // if it outlives this call.
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    DestroyWindow(dialog);
    m_Dlg = nullptr;
    return S_OK;
}

HRESULT CBasePropertyPage::MeasureDialog(SIZE* size) const
{
    // The dialog manager alone knows the template font's units: build the
    // dialog hidden, read its size and throw it away.
    HWND dialog = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_DialogId), GetDesktopWindow(), MeasureProc, 0);
    if (!dialog)
        return E_FAIL;
    RECT rect;
    GetWindowRect(dialog, &rect);
    DestroyWindow(dialog);
    size->cx = rect.right - rect.left;
    size->cy = rect.bottom - rect.top;
    return S_OK;
}

// The title is allocated with CoTaskMemAlloc and becomes the caller's to free. The structure is
// written only once nothing can fail any more.
STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info)
{
    if (!info)
        return E_POINTER;
    WCHAR title[256];
    int length = LoadStringW(g_hInst, m_TitleId, title, 256);
    if (length <= 0)
        title[0] = L'\0';
    // The terminator is included, so an empty title still takes one WCHAR.
    SIZE_T bytes = (lstrlenW(title) + 1) * sizeof(WCHAR);
    LPOLESTR copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!copy)
        return E_OUTOFMEMORY;
    memcpy(copy, title, bytes);

    SIZE size = {0, 0};
    HRESULT hr = MeasureDialog(&size);
    if (FAILED(hr)) {
        CoTaskMemFree(copy);
        return hr;
    }
    info->cb = sizeof(PROPPAGEINFO);
    info->pszTitle = copy;
    info->size = size;
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
}

// The page serves exactly one object. If OnConnect fails the page counts as having none, and
// Activate and Apply refuse to run.
STDMETHODIMP CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects)
{
    if (count == 1) {
        if (!objects || !objects[0])
            return E_POINTER;
        HRESULT hr = OnConnect(objects[0]);
        m_bObjectSet = SUCCEEDED(hr);
        return hr;
    }
    if (count == 0) {
        m_bObjectSet = FALSE;
        return OnDisconnect();
    }
    return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::Show(UINT command)
{
    if (!m_Dlg)
        return E_UNEXPECTED;
    if (!IsShowCommand(command))
        return E_INVALIDARG;
    ShowWindow(m_Dlg, static_cast<int>(command));
    InvalidateRect(m_Dlg, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT rect)
{
    if (!rect)
        return E_POINTER;
    if (!m_Dlg)
        return E_UNEXPECTED;
    // MoveWindow wants a width and height, not edges: left 10 and right 210 give a width of 200.
    MoveWindow(m_Dlg, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::IsPageDirty()
{
    return m_bDirty ? S_OK : S_FALSE;
}

// Edits stay marked when OnApplyChanges fails, so the frame can apply again. Nothing in this class
// sets m_bDirty; a derived page has to do it when the user changes something.
STDMETHODIMP CBasePropertyPage::Apply()
{
    if (!m_bObjectSet || !m_pPageSite)
        return E_UNEXPECTED;
    if (!m_bDirty)
        return S_OK;
    HRESULT hr = OnApplyChanges();
    if (SUCCEEDED(hr))
        m_bDirty = FALSE;
    return hr;
}

STDMETHODIMP CBasePropertyPage::Help(LPCOLESTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBasePropertyPage::TranslateAccelerator(MSG*)
{
    return E_NOTIMPL;
}
