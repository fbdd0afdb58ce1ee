#pragma once
#include "CritSec.h"
#include <dshow.h>
#include <functional>
#include <vector>

namespace qxtest {

struct SeekCall {
    bool hasCurrent = false;
    LONGLONG current = 0;
    DWORD currentFlags = 0;
    bool hasStop = false;
    LONGLONG stop = 0;
    DWORD stopFlags = 0;
};

// IMediaSeeking of a test source pin: a ten-second stream in media time that
// records every SetPositions call, so a test can see which upstream pin a
// seek made downstream arrived at. Its IUnknown is its owner's.
class SeekingRecorder : public IMediaSeeking {
public:
    explicit SeekingRecorder(IUnknown* owner) : m_pOwner(owner) {}
    virtual ~SeekingRecorder() = default;
    SeekingRecorder(const SeekingRecorder&) = delete;
    SeekingRecorder& operator=(const SeekingRecorder&) = delete;

    std::vector<SeekCall> Calls() const;
    // Runs after each call that moves the current position, as a source's seek
    // then flushes its streams; set before the pin connects.
    void OnSeek(std::function<void()> hook) { m_onSeek = std::move(hook); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_pOwner->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_pOwner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_pOwner->Release(); }

    STDMETHODIMP GetCapabilities(DWORD* caps) override;
    STDMETHODIMP CheckCapabilities(DWORD* caps) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    STDMETHODIMP QueryPreferredFormat(GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

private:
    static const DWORD kCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                               AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
                               AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
    static const LONGLONG kDuration = 100000000;  // 10 s in 100 ns units

    static LONGLONG Apply(LONGLONG now, const LONGLONG* value, DWORD flags);

    IUnknown* m_pOwner;  // borrowed: the recorder lives inside its owner
    mutable CCritSec m_lock;
    std::vector<SeekCall> m_calls;
    LONGLONG m_current = 0;
    LONGLONG m_stop = kDuration;
    double m_rate = 1.0;
    std::function<void()> m_onSeek;
};

}  // namespace qxtest
