#pragma once
#include "platform/CritSec.h"
#include "platform/DShow.h"
#include <atomic>

class CSwitcherInputPin;

// Which input's samples pass to the output, and the two things a pass may
// carry: the priming sample of a start with no track to play, and the
// active track's type after a switch. Every streaming thread reads the gate
// without a lock; its state changes only through the transitions below,
// which the switch makes while the graph is stopped (so no sample is inside),
// and the start, flushes and connections make under the filter lock.
class CSampleGate {
public:
    // A ticket of the one sample that primes the renderer.
    static const int kPrimingTicket = 1;

    // The locks its transitions are made under: the filter lock, and the
    // switch lock for a switch.
    CSampleGate(const CCritSec* filterLock, const CCritSec* switchLock)
        : m_pFilterLock(filterLock), m_pSwitchLock(switchLock)
    {
    }

    // ---- read on the streaming path ----

    // S_OK and a ticket for the input that passes; E_NOINTERFACE for the
    // others, which are refused untouched. While the mute input is active the
    // first input's next sample passes once, as the priming sample.
    HRESULT Admit(const CSwitcherInputPin* pin, const CSwitcherInputPin* first, int* ticket)
    {
        const CSwitcherInputPin* active = m_pActive.load(std::memory_order_acquire);
        *ticket = 0;
        if (pin == active)
            return S_OK;
        if (pin == first && m_bPrimePending.load(std::memory_order_relaxed) &&
            active == m_pMute.load(std::memory_order_relaxed) &&
            m_bPrimePending.exchange(false, std::memory_order_relaxed)) {
            *ticket = kPrimingTicket;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // Whether the next sample that passes announces the active track's type;
    // true once per announcement.
    bool TakeTypeChange()
    {
        // A plain read first: the flag is set once per switch, read on every sample.
        return m_bTypeChangePending.load(std::memory_order_relaxed) &&
               m_bTypeChangePending.exchange(false, std::memory_order_relaxed);
    }
    CSwitcherInputPin* Active() const { return m_pActive.load(std::memory_order_acquire); }
    bool StreamingStarted() const { return m_bStreamingStarted.load(); }

    // ---- transitions ----

    // The active input outside a switch: the first input when it is made,
    // the default track once the source is known.
    void SetActive(CSwitcherInputPin* pin);
    // A switch, made while the graph is stopped; mute is the mute input now.
    void Switch(CSwitcherInputPin* target, const CSwitcherInputPin* mute);
    // The output connected: its first sample says what it carries.
    void AnnounceType();
    // A start from stopped: the mute input as it is now, which holds until
    // the next start, since connections change only while stopped.
    void Start(CSwitcherInputPin* mute);
    // A flush emptied the renderer: with no track playing it needs priming again.
    void Flushed(const CSwitcherInputPin* mute);

private:
    const CCritSec* m_pFilterLock;
    const CCritSec* m_pSwitchLock;
    std::atomic<CSwitcherInputPin*> m_pActive{nullptr};
    std::atomic<CSwitcherInputPin*> m_pMute{nullptr};
    std::atomic<bool> m_bPrimePending{false};
    std::atomic<bool> m_bTypeChangePending{false};
    std::atomic<bool> m_bStreamingStarted{false};
};
