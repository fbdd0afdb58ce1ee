/*
 * Finds the switcher in a filter graph by its class ID, and tells from an object's vtable address
 * which loaded module implements it.
 */
#include "SwitcherModule.h"
#include "tests/kit/SwitcherIds.h"

std::wstring ModuleOfObject(IUnknown* object)
{
    if (!object)
        return {};
    const void* vtable = *reinterpret_cast<void* const*>(object);
    HMODULE module = nullptr;
    // The flags make the call take an address instead of a name and add no reference, so no
    // FreeLibrary is due.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(vtable), &module))
        return {};
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    // A length equal to the buffer size means a truncated path.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::wstring(path, length);
}

IBaseFilter* FindSwitcher(IFilterGraph* graph)
{
    IEnumFilters* filters = nullptr;
    if (FAILED(graph->EnumFilters(&filters)))
        return nullptr;
    IBaseFilter* found = nullptr;
    IBaseFilter* filter = nullptr;
    while (!found && filters->Next(1, &filter, nullptr) == S_OK) {
        CLSID clsid = {};
        // A match keeps the reference from Next for the caller.
        if (SUCCEEDED(filter->GetClassID(&clsid)) && IsEqualCLSID(clsid, qxtest::kClsidSwitcher))
            found = filter;
        else
            filter->Release();
    }
    filters->Release();
    return found;
}
