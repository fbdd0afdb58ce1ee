#pragma once
#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "OwnedMediaType.h"

namespace qxplay {

// The Sample Grabber's sample callback for a playback with track switches: it
// keeps the audio delivered since the last Restart, and starts afresh at every
// sample that carries a media type, the first one of a new track, whose type
// then describes the bytes kept.
class DeliveredAudio : public ISampleGrabberCB {
public:
    static const size_t MAX_KEPT_BYTES = 16u << 20;

    explicit DeliveredAudio(const AM_MEDIA_TYPE& connected);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // ISampleGrabberCB
    STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }

    // Drops what was kept; the format stays until a sample brings another.
    void Restart();

    struct Piece {
        std::vector<uint8_t> bytes;
        OwnedMediaType format;
        bool typed = false;      // a sample with a media type began it
        uint64_t samples = 0;
    };
    // What was kept since the last Restart or type change, and its format.
    Piece Take();

private:
    virtual ~DeliveredAudio() = default;
    static void Copy(const AM_MEDIA_TYPE& from, OwnedMediaType& to);

    LONG m_cRef;
    std::mutex m_lock;
    Piece m_piece;
};

}  // namespace qxplay
