#pragma once
#include "CritSec.h"
#include <dshow.h>
#include <string>

namespace qxtest {

// IFileSourceFilter of a test source that stands for a file reader: it
// reports the file name it was given, so that a switcher in the same graph
// finds a source path. References are the owner's.
class FileSourceName : public IFileSourceFilter {
public:
    FileSourceName(IUnknown* owner, std::wstring fileName) : m_pOwner(owner), m_fileName(std::move(fileName)) {}
    virtual ~FileSourceName() = default;
    FileSourceName(const FileSourceName&) = delete;
    FileSourceName& operator=(const FileSourceName&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_pOwner->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_pOwner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_pOwner->Release(); }

    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* mt) override;

private:
    IUnknown* m_pOwner;  // borrowed: this object lives inside its owner
    CCritSec m_lock;
    std::wstring m_fileName;
};

}  // namespace qxtest
