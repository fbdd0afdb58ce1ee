#include "tests/kit/OwnAllocatorSource.h"
#include <new>
#include <string>

namespace qxtest {

namespace {
const CLSID kClsidOwnAllocatorSource = {0x7d0c1a56, 0x3b2e, 0x4f61, {0x9a, 0x40, 0x15, 0x6e, 0x2c, 0x81, 0xd3, 0x11}};
}

OwnAllocatorSource::OwnAllocatorSource()
    : CBaseFilter(L"OwnAllocatorSource", nullptr, &m_lock, kClsidOwnAllocatorSource)
{
}

OwnAllocatorSource::~OwnAllocatorSource() = default;

ComRef<OwnAllocatorSource> OwnAllocatorSource::Create(const std::vector<CMediaType>& trackTypes)
{
    OwnAllocatorSource* source = new (std::nothrow) OwnAllocatorSource();
    if (!source)
        return {};
    ComRef<OwnAllocatorSource> ref = ComRef<OwnAllocatorSource>::Share(source);
    HRESULT hr = S_OK;
    for (size_t i = 0; i < trackTypes.size() && SUCCEEDED(hr); i++) {
        std::wstring name = L"Source " + std::to_wstring(i + 1);
        OwnAllocatorPin* pin = new (std::nothrow)
            OwnAllocatorPin(source, &source->m_lock, &hr, name.c_str(), trackTypes[i], static_cast<int>(i));
        if (!pin)
            return {};
        source->m_pins.emplace_back(pin);
    }
    if (FAILED(hr))
        return {};
    return ref;
}

OwnAllocatorPin* OwnAllocatorSource::Pin(int index) const
{
    if (index < 0 || index >= PinCount())
        return nullptr;
    return m_pins[static_cast<size_t>(index)].get();
}

ComRef<IPin> OwnAllocatorSource::PinRef(int index) const
{
    OwnAllocatorPin* pin = Pin(index);
    return ComRef<IPin>::Share(pin ? static_cast<IPin*>(pin) : nullptr);
}

bool OwnAllocatorSource::OwnsMemory(const BYTE* p) const
{
    for (const std::unique_ptr<OwnAllocatorPin>& pin : m_pins) {
        if (pin->OwnsMemory(p))
            return true;
    }
    return false;
}

void OwnAllocatorSource::SetPushing(bool pushing)
{
    for (const std::unique_ptr<OwnAllocatorPin>& pin : m_pins)
        pin->SetPushing(pushing);
}

}  // namespace qxtest
