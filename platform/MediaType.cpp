/*
 * Copies, compares and frees AM_MEDIA_TYPE structures, whose format block lives in COM task memory
 * and whose pUnk is a counted reference. CopyMediaType and FreeMediaType do the real work; the
 * heap pair and CMediaType are built on them. In the class, the copying constructors and the
 * assignments pass through Set, which drops the old contents before it copies.
 */
#include "MediaType.h"
#include <cstring>

void FreeMediaType(AM_MEDIA_TYPE& mt)
{
    if (mt.cbFormat != 0 || mt.pbFormat) {
        CoTaskMemFree(mt.pbFormat);
        mt.cbFormat = 0;
        mt.pbFormat = nullptr;
    }
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void DeleteMediaType(AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source)
{
    if (!target || !source)
        return E_POINTER;
    *target = *source;
    if (source->cbFormat != 0 && source->pbFormat) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target->pbFormat) {
            // The struct copy above brought over the source's pUnk without a reference; clearing
            // it keeps a later FreeMediaType from releasing one the target never took.
            target->cbFormat = 0;
            target->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    } else {
        target->pbFormat = nullptr;
        target->cbFormat = 0;
    }
    if (target->pUnk)
        target->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source)
{
    if (!source)
        return nullptr;
    auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt)
        return nullptr;
    if (FAILED(CopyMediaType(pmt, source))) {
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

CMediaType::CMediaType()
{
    // Must come first: InitMediaType frees before it clears, and would otherwise free and release
    // garbage pointers.
    memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    InitMediaType();
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : CMediaType()
{
    Set(other);
}

CMediaType::CMediaType(const CMediaType& other) : CMediaType()
{
    Set(other);
}

CMediaType::~CMediaType()
{
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other)
{
    Set(other);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& other)
{
    Set(other);
    return *this;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& other)
{
    // Self-assignment would free the very format block that is about to be copied.
    if (&other == static_cast<AM_MEDIA_TYPE*>(this))
        return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &other);
    if (FAILED(hr))
        InitMediaType();
    return hr;
}

void CMediaType::InitMediaType()
{
    FreeMediaType(*this);
    memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

bool CMediaType::operator==(const CMediaType& other) const
{
    // The lengths are compared before the bytes, so memcmp stays inside both blocks. The sample
    // size and its flags take no part.
    return majortype == other.majortype && subtype == other.subtype &&
           formattype == other.formattype && cbFormat == other.cbFormat &&
           (cbFormat == 0 || memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

// GUID_NULL in partial is a wildcard. A given formattype also binds the format block, length and
// bytes; with a null one the block is not compared.
bool CMediaType::MatchesPartial(const CMediaType* partial) const
{
    if (partial->majortype != GUID_NULL && majortype != partial->majortype)
        return false;
    if (partial->subtype != GUID_NULL && subtype != partial->subtype)
        return false;
    if (partial->formattype != GUID_NULL) {
        if (formattype != partial->formattype || cbFormat != partial->cbFormat)
            return false;
        if (cbFormat && memcmp(pbFormat, partial->pbFormat, cbFormat) != 0)
            return false;
    }
    return true;
}

bool CMediaType::IsPartiallySpecified() const
{
    return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}
