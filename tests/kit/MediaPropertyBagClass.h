#pragma once
#include <windows.h>
#include <dshow.h>

namespace qxtest {

// A class object for CLSID_MediaPropertyBag, registered in this process for
// the object's lifetime. Wine has no such class; with this one, in-process
// creation of a media property bag gives a bag that keeps what is written
// into it, in the order written, and lists it through EnumProperty.
class MediaPropertyBagClass {
public:
    MediaPropertyBagClass();
    ~MediaPropertyBagClass();
    MediaPropertyBagClass(const MediaPropertyBagClass&) = delete;
    MediaPropertyBagClass& operator=(const MediaPropertyBagClass&) = delete;

    HRESULT Result() const { return m_hr; }
    // Bags made by this class and not yet released.
    static LONG LiveBags();
    // Bags made so far by any registration.
    static LONG BagsCreated();

private:
    HRESULT m_hr = E_FAIL;
    DWORD m_cookie = 0;
};

}  // namespace qxtest
