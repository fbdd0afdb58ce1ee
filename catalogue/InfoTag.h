#pragma once
#include <windows.h>
#include <oleauto.h>

// One tag of the source file: a name such as "INFO/IART" and its string value.
// varValue is a VT_BSTR view of bstrValue; the record owns the strings once.
struct CInfoTag {
    BSTR bstrName = nullptr;
    BSTR bstrValue = nullptr;
    VARIANT varValue;

    CInfoTag() { VariantInit(&varValue); }
    ~CInfoTag()
    {
        SysFreeString(bstrName);
        SysFreeString(bstrValue);
    }
    CInfoTag(const CInfoTag&) = delete;
    CInfoTag& operator=(const CInfoTag&) = delete;
};
