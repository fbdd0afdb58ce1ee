/*
 * Collects the audio that passes the Sample Grabber, together with the format it arrived in.
 * SampleCB adds to the current piece, Restart empties it and Take hands it over; all three hold
 * m_lock, since samples arrive on a streaming thread while others ask for the result. A sample
 * that carries a media type starts the piece afresh.
 */
#include "DeliveredAudio.h"

#include <algorithm>
#include <cstring>

namespace qxplay {

// The count starts at 1, which is the creator's reference.
DeliveredAudio::DeliveredAudio(const AM_MEDIA_TYPE& connected) : m_cRef(1) { Copy(connected, m_piece.format); }

void DeliveredAudio::Copy(const AM_MEDIA_TYPE& from, OwnedMediaType& to) {
    AM_MEDIA_TYPE* copy = to.Receive();
    *copy = from;
    copy->pUnk = nullptr;
    // The plain assignment copied the source's pointers; they are cleared so that two owners never
    // free one format block. If the allocation fails, the copy is left without a block.
    copy->pbFormat = nullptr;
    copy->cbFormat = 0;
    if (from.cbFormat && from.pbFormat) {
        copy->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(from.cbFormat));
        if (copy->pbFormat) {
            std::memcpy(copy->pbFormat, from.pbFormat, from.cbFormat);
            copy->cbFormat = from.cbFormat;
        }
    }
}

STDMETHODIMP DeliveredAudio::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) DeliveredAudio::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) DeliveredAudio::Release() {
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) delete this;
    // Uses the local count, as the object may be gone by now.
    return static_cast<ULONG>(count);
}

STDMETHODIMP DeliveredAudio::SampleCB(double, IMediaSample* sample) {
    if (!sample) return E_POINTER;
    AM_MEDIA_TYPE* type = nullptr;
    // A sample reports S_OK with a type only when the format changes; otherwise it gives S_FALSE
    // and no type.
    bool typed = sample->GetMediaType(&type) == S_OK && type;
    BYTE* data = nullptr;
    long length = sample->GetActualDataLength();
    if (FAILED(sample->GetPointer(&data))) data = nullptr;

    std::lock_guard<std::mutex> hold(m_lock);
    if (typed) {
        // The first sample of a new track: what came before was the old one's.
        m_piece.bytes.clear();
        m_piece.samples = 0;
        m_piece.typed = true;
        Copy(*type, m_piece.format);
    }
    ++m_piece.samples;
    // The min keeps the unsigned subtraction from wrapping. A sample that does not fit is dropped
    // whole but still counted, and a shorter later one may fit again.
    size_t room = MAX_KEPT_BYTES - std::min(m_piece.bytes.size(), MAX_KEPT_BYTES);
    if (data && length > 0 && static_cast<size_t>(length) <= room)
        m_piece.bytes.insert(m_piece.bytes.end(), data, data + length);
    if (type) {
        if (type->pbFormat) CoTaskMemFree(type->pbFormat);
        if (type->pUnk) type->pUnk->Release();
        CoTaskMemFree(type);
    }
    return S_OK;
}

// The format is kept, because following samples without a type of their own are still in it.
void DeliveredAudio::Restart() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_piece.bytes.clear();
    m_piece.samples = 0;
    m_piece.typed = false;
}

// The bytes are swapped out without copying, which leaves the piece empty; the format is copied,
// as it must stay for the samples to come.
DeliveredAudio::Piece DeliveredAudio::Take() {
    std::lock_guard<std::mutex> hold(m_lock);
    Piece out;
    out.bytes.swap(m_piece.bytes);
    out.samples = m_piece.samples;
    out.typed = m_piece.typed;
    Copy(m_piece.format.Get(), out.format);
    m_piece.samples = 0;
    m_piece.typed = false;
    return out;
}

}  // namespace qxplay
