#pragma once
#include <windows.h>
#include "DShow.h"

// AM_MEDIA_TYPE that owns its format block and its pUnk.
class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    CMediaType(const AM_MEDIA_TYPE& other);
    CMediaType(const CMediaType& other);
    ~CMediaType();
    CMediaType& operator=(const AM_MEDIA_TYPE& other);
    CMediaType& operator=(const CMediaType& other);
    bool operator==(const CMediaType& other) const;
    bool operator!=(const CMediaType& other) const { return !(*this == other); }

    HRESULT Set(const AM_MEDIA_TYPE& other);
    void InitMediaType();
    bool IsValid() const { return majortype != GUID_NULL; }
    const GUID* Type() const { return &majortype; }
    const GUID* Subtype() const { return &subtype; }
    // True when every field this type does specify (non-null GUIDs) agrees with other.
    bool MatchesPartial(const CMediaType* partial) const;
    bool IsPartiallySpecified() const;
};

void FreeMediaType(AM_MEDIA_TYPE& mt);
void DeleteMediaType(AM_MEDIA_TYPE* pmt);
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// A copy in task memory, as IEnumMediaTypes and IAMStreamSelect::Info hand out.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);
