#include "tests/kit/PinQueries.h"
#include "MediaType.h"
#include <cstring>

namespace qxtest {

std::vector<ComRef<IPin>> EnumeratePins(IBaseFilter* filter)
{
    std::vector<ComRef<IPin>> pins;
    if (!filter)
        return pins;
    ComRef<IEnumPins> pinEnum;
    if (FAILED(filter->EnumPins(pinEnum.Put())) || !pinEnum)
        return pins;
    for (;;) {
        IPin* pin = nullptr;
        ULONG fetched = 0;
        HRESULT hr = pinEnum->Next(1, &pin, &fetched);
        if (hr == VFW_E_ENUM_OUT_OF_SYNC) {
            pins.clear();
            pinEnum->Reset();
            continue;
        }
        if (hr != S_OK || fetched != 1)
            break;
        pins.push_back(ComRef<IPin>::Adopt(pin));
    }
    return pins;
}

int PinCount(IBaseFilter* filter)
{
    return static_cast<int>(EnumeratePins(filter).size());
}

ComRef<IPin> PinAt(IBaseFilter* filter, int index)
{
    std::vector<ComRef<IPin>> pins = EnumeratePins(filter);
    if (index < 0 || index >= static_cast<int>(pins.size()))
        return {};
    return pins[static_cast<size_t>(index)];
}

ComRef<IPin> LastPin(IBaseFilter* filter)
{
    std::vector<ComRef<IPin>> pins = EnumeratePins(filter);
    if (pins.empty())
        return {};
    return pins.back();
}

ComRef<IPin> FindPinById(IBaseFilter* filter, const wchar_t* id, HRESULT* result)
{
    ComRef<IPin> pin;
    HRESULT hr = filter ? filter->FindPin(id, pin.Put()) : E_POINTER;
    if (result)
        *result = hr;
    if (FAILED(hr))
        pin.Reset();
    return pin;
}

std::wstring PinId(IPin* pin)
{
    if (!pin)
        return {};
    LPWSTR id = nullptr;
    if (FAILED(pin->QueryId(&id)) || !id)
        return {};
    std::wstring text(id);
    CoTaskMemFree(id);
    return text;
}

std::wstring PinName(IPin* pin)
{
    if (!pin)
        return {};
    PIN_INFO info = {};
    if (FAILED(pin->QueryPinInfo(&info)))
        return {};
    if (info.pFilter)
        info.pFilter->Release();
    info.achName[MAX_PIN_NAME - 1] = L'\0';
    return info.achName;
}

PIN_DIRECTION PinDirection(IPin* pin)
{
    PIN_DIRECTION dir = PINDIR_INPUT;
    if (pin)
        pin->QueryDirection(&dir);
    return dir;
}

bool IsConnected(IPin* pin)
{
    return static_cast<bool>(ConnectedPeer(pin));
}

ComRef<IPin> ConnectedPeer(IPin* pin)
{
    ComRef<IPin> peer;
    if (pin && FAILED(pin->ConnectedTo(peer.Put())))
        peer.Reset();
    return peer;
}

bool ConnectionType(IPin* pin, AM_MEDIA_TYPE* out)
{
    if (!pin || !out)
        return false;
    std::memset(out, 0, sizeof(*out));
    if (pin->ConnectionMediaType(out) != S_OK) {
        FreeMediaType(*out);
        std::memset(out, 0, sizeof(*out));
        return false;
    }
    return true;
}

bool BelongsTo(IPin* pin, IBaseFilter* filter)
{
    if (!pin)
        return false;
    PIN_INFO info = {};
    if (FAILED(pin->QueryPinInfo(&info)))
        return false;
    bool same = false;
    if (info.pFilter) {
        ComRef<IUnknown> a = ComRef<IBaseFilter>::Adopt(info.pFilter).As<IUnknown>(IID_IUnknown);
        ComRef<IUnknown> b = ComRef<IBaseFilter>::Share(filter).As<IUnknown>(IID_IUnknown);
        same = a && a.Get() == b.Get();
    }
    return same;
}

std::wstring TrackName(int trackNumber)
{
    return L"Audio Track " + std::to_wstring(trackNumber);
}

ComRef<IPin> FirstPinOf(IBaseFilter* filter, PIN_DIRECTION direction)
{
    for (const ComRef<IPin>& pin : EnumeratePins(filter)) {
        if (PinDirection(pin.Get()) == direction)
            return pin;
    }
    return {};
}

HRESULT GraphStep(HRESULT hr, const char* what, std::string* failedStep)
{
    if (FAILED(hr) && failedStep)
        *failedStep = what;
    return hr;
}

}  // namespace qxtest
