#pragma once
#include "include/ISwitcherControl.h"
#include "platform/BasePropertyPage.h"

// {4CC5CAE9-9E6F-436C-8948-F202A93E6EB6}
inline constexpr CLSID CLSID_SwitcherPropertyPage = {
    0x4cc5cae9, 0x9e6f, 0x436c, {0x89, 0x48, 0xf2, 0x02, 0xa9, 0x3e, 0x6e, 0xb6}};

// The filter's property page: lists the tracks, switches among them at once
// and, when applied, writes the names, languages and default track that the
// track language dialog edited. The list box is the page's only copy of the
// tracks.
class CSwitcherPropertyPage : public CBasePropertyPage {
public:
    static CUnknown* CreateInstance(LPUNKNOWN owner, HRESULT* phr);

    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Marks the page as holding edits and tells the frame, which enables Apply.
    void SetDirty();
    HWND Dialog() const { return m_Dlg; }

    ISwitcherControl* m_pControl = nullptr;
    LCID m_lcidDefault = 0;  // the default audio language; 0 stands for "(Default)"

private:
    explicit CSwitcherPropertyPage(LPUNKNOWN owner);

    void SelectActiveLine();
};
