#include "bench/FlatOutSource.h"
#include <mmreg.h>
#include <new>
#include <string>

namespace qxbench {

namespace {
const CLSID kClsidFlatOutSource = {0x4b7e2d10, 0x91c3, 0x4a52, {0x8e, 0x6f, 0x30, 0x2a, 0x7d, 0x15, 0xc4, 0x01}};
}  // namespace

FlatOutPin::FlatOutPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const CMediaType& type,
                       long bytesPerSample)
    : qxtest::SingleTypeOutputPin(L"FlatOutPin", filter, lock, phr, name, type, bytesPerSample), m_bytes(bytesPerSample)
{
    const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
    m_duration = format && format->nAvgBytesPerSec
                     ? static_cast<REFERENCE_TIME>(bytesPerSample) * 10000000 / format->nAvgBytesPerSec
                     : 1;
}

FlatOutPin::~FlatOutPin()
{
    if (m_pHeld)
        m_pHeld->Release();
}

HRESULT FlatOutPin::Inactive()
{
    // Back to the allocator before it is decommitted.
    if (m_pHeld) {
        m_pHeld->Release();
        m_pHeld = nullptr;
    }
    return qxtest::SingleTypeOutputPin::Inactive();
}

HRESULT FlatOutPin::HoldBuffer()
{
    if (m_pHeld)
        return S_OK;
    REFERENCE_TIME start = 0, stop = m_duration;
    HRESULT hr = GetDeliveryBuffer(&m_pHeld, &start, &stop, 0);
    if (FAILED(hr))
        return hr;
    m_pHeld->SetTime(&start, &stop);
    m_pHeld->SetActualDataLength(m_bytes);
    m_pHeld->SetSyncPoint(TRUE);
    return S_OK;
}

HRESULT FlatOutPin::PushHeld()
{
    if (!m_pHeld)
        return VFW_E_NOT_COMMITTED;
    HRESULT hr = Deliver(m_pHeld);
    if (hr == S_OK)
        m_accepted++;
    else
        m_refused++;
    return hr;
}

HRESULT FlatOutPin::PushOne()
{
    IMediaSample* sample = nullptr;
    REFERENCE_TIME start = m_next, stop = m_next + m_duration;
    HRESULT hr = GetDeliveryBuffer(&sample, &start, &stop, 0);
    if (FAILED(hr))
        return hr;
    sample->SetTime(&start, &stop);
    sample->SetActualDataLength(m_bytes);
    sample->SetSyncPoint(TRUE);
    hr = Deliver(sample);
    sample->Release();
    m_next = stop;
    if (hr == S_OK)
        m_accepted++;
    else
        m_refused++;
    return hr;
}

FlatOutSource::FlatOutSource() : CBaseFilter(L"FlatOutSource", nullptr, &m_lock, kClsidFlatOutSource) {}

FlatOutSource::~FlatOutSource() = default;

qxtest::ComRef<FlatOutSource> FlatOutSource::Create(int tracks, const CMediaType& type, long bytesPerSample)
{
    FlatOutSource* source = new (std::nothrow) FlatOutSource();
    if (!source)
        return {};
    qxtest::ComRef<FlatOutSource> ref = qxtest::ComRef<FlatOutSource>::Share(source);
    HRESULT hr = S_OK;
    for (int i = 0; i < tracks && SUCCEEDED(hr); i++) {
        std::wstring name = L"Track " + std::to_wstring(i + 1);
        FlatOutPin* pin = new (std::nothrow) FlatOutPin(source, &source->m_lock, &hr, name.c_str(), type, bytesPerSample);
        if (!pin)
            return {};
        source->m_pins.emplace_back(pin);
    }
    if (FAILED(hr))
        return {};
    return ref;
}

CBasePin* FlatOutSource::GetPin(int n)
{
    return Pin(n);
}

FlatOutPin* FlatOutSource::Pin(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_pins.size()))
        return nullptr;
    return m_pins[static_cast<size_t>(index)].get();
}

qxtest::ComRef<IPin> FlatOutSource::PinRef(int index) const
{
    FlatOutPin* pin = Pin(index);
    return qxtest::ComRef<IPin>::Share(pin ? static_cast<IPin*>(pin) : nullptr);
}

bool FlatOutSource::PushAll(long count)
{
    for (long i = 0; i < count; i++) {
        for (const std::unique_ptr<FlatOutPin>& pin : m_pins) {
            HRESULT hr = pin->PushOne();
            // A switcher refuses inactive tracks with E_NOINTERFACE; that is
            // part of the work measured, anything else is not.
            if (hr != S_OK && hr != E_NOINTERFACE)
                return false;
        }
    }
    return true;
}

bool FlatOutSource::HoldBuffers()
{
    for (const std::unique_ptr<FlatOutPin>& pin : m_pins) {
        if (FAILED(pin->HoldBuffer()))
            return false;
    }
    return true;
}

bool FlatOutSource::PushAllHeld(long count)
{
    for (long i = 0; i < count; i++) {
        for (const std::unique_ptr<FlatOutPin>& pin : m_pins) {
            HRESULT hr = pin->PushHeld();
            if (hr != S_OK && hr != E_NOINTERFACE)
                return false;
        }
    }
    return true;
}

long FlatOutSource::Accepted() const
{
    long total = 0;
    for (const std::unique_ptr<FlatOutPin>& pin : m_pins)
        total += pin->Accepted();
    return total;
}

long FlatOutSource::Refused() const
{
    long total = 0;
    for (const std::unique_ptr<FlatOutPin>& pin : m_pins)
        total += pin->Refused();
    return total;
}

void FlatOutSource::ResetCounts()
{
    for (const std::unique_ptr<FlatOutPin>& pin : m_pins)
        pin->ResetCounts();
}

}  // namespace qxbench
