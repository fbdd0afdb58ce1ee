#pragma once
#include <windows.h>
#include <oleauto.h>
#include <new>

// One tag of the source file: a name such as "INFO/IART" and its string value.
// varValue is a VT_BSTR view of bstrValue; the record owns the strings once.
struct CInfoTag {
    BSTR bstrName = nullptr;
    BSTR bstrValue = nullptr;
    VARIANT varValue;

    // A record holding copies of the two strings (whole BSTRs: lengths
    // included), or null when memory runs out. Null strings count as empty.
    static CInfoTag* Create(const OLECHAR* name, UINT nameLength, const OLECHAR* value, UINT valueLength)
    {
        CInfoTag* tag = new (std::nothrow) CInfoTag;
        if (!tag)
            return nullptr;
        tag->bstrName = SysAllocStringLen(name ? name : L"", name ? nameLength : 0);
        tag->bstrValue = SysAllocStringLen(value ? value : L"", value ? valueLength : 0);
        if (!tag->bstrName || !tag->bstrValue) {
            delete tag;
            return nullptr;
        }
        V_VT(&tag->varValue) = VT_BSTR;
        V_BSTR(&tag->varValue) = tag->bstrValue;
        return tag;
    }

    CInfoTag() { VariantInit(&varValue); }
    ~CInfoTag()
    {
        SysFreeString(bstrName);
        SysFreeString(bstrValue);
    }
    CInfoTag(const CInfoTag&) = delete;
    CInfoTag& operator=(const CInfoTag&) = delete;
};
