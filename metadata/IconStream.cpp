#include "filter/SwitcherFilter.h"
#include <cstring>
#include <cwchar>

namespace {

const int ICON_RESOURCE = 107;
const WCHAR ICON_PROPERTY[] = L"IconStreams";
// The icon is found in the module by its file name; a copy stored under
// another name finds none.
const char MODULE_FILE_NAME[] = "QXSwitch.ax";

}  // namespace

STDMETHODIMP CSwitcherFilter::Read(LPCOLESTR name, VARIANT* value, IErrorLog*)
{
    if (!name)
        return E_POINTER;
    if (wcscmp(name, ICON_PROPERTY) != 0)
        return E_NOTIMPL;
    if (!value)
        return E_POINTER;
    // The caller hands in an empty VARIANT; whatever it held is not cleared.
    IStream* stream = CreateIconStream(ICON_RESOURCE);
    value->vt = VT_UNKNOWN;
    value->punkVal = stream;
    return stream ? S_OK : E_FAIL;
}

STDMETHODIMP CSwitcherFilter::Write(LPCOLESTR, VARIANT*)
{
    return E_NOTIMPL;
}

IStream* CSwitcherFilter::CreateIconStream(int resourceId)
{
    HMODULE module = GetModuleHandleA(MODULE_FILE_NAME);
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(resourceId), "STREAM");
    if (!info)
        return nullptr;
    DWORD size = SizeofResource(module, info);
    HGLOBAL resource = LoadResource(module, info);
    const void* bytes = resource ? LockResource(resource) : nullptr;
    if (!bytes || size == 0)
        return nullptr;

    // A copy of its own for every stream, so that each reads independently.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    void* copy = GlobalLock(block);
    if (!copy) {
        GlobalFree(block);
        return nullptr;
    }
    memcpy(copy, bytes, size);
    GlobalUnlock(block);

    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
        GlobalFree(block);
        return nullptr;
    }
    // The block may be larger than asked for; the stream ends where the image does.
    ULARGE_INTEGER length;
    length.QuadPart = size;
    if (FAILED(stream->SetSize(length))) {
        stream->Release();   // frees the block with it
        return nullptr;
    }
    return stream;
}
