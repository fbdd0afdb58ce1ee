#include "tests/kit/FileSourceName.h"
#include <cstring>
#include <new>

namespace qxtest {

STDMETHODIMP FileSourceName::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    try {
        m_fileName = fileName;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP FileSourceName::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* mt)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    *fileName = nullptr;
    if (mt) {
        std::memset(mt, 0, sizeof(*mt));
        mt->majortype = MEDIATYPE_Stream;
    }
    if (m_fileName.empty())
        return E_FAIL;
    size_t bytes = (m_fileName.size() + 1) * sizeof(WCHAR);
    *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*fileName)
        return E_OUTOFMEMORY;
    std::memcpy(*fileName, m_fileName.c_str(), bytes);
    return S_OK;
}

}  // namespace qxtest
