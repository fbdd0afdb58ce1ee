#include "filter/SampleGate.h"

void CSampleGate::SetActive(CSwitcherInputPin* pin)
{
    ASSERT_HELD(m_pFilterLock);
    m_pActive.store(pin);
}

void CSampleGate::Switch(CSwitcherInputPin* target, const CSwitcherInputPin* mute)
{
    ASSERT_HELD(m_pSwitchLock);
    if (target) {
        m_pActive.store(target);
        m_bPrimePending.store(target == mute);
    }
    m_bTypeChangePending.store(true);
}

void CSampleGate::AnnounceType()
{
    ASSERT_HELD(m_pFilterLock);
    m_bTypeChangePending.store(true);
}

void CSampleGate::Start(CSwitcherInputPin* mute)
{
    ASSERT_HELD(m_pFilterLock);
    m_bStreamingStarted = true;
    m_pMute.store(mute, std::memory_order_relaxed);
    // Whenever a start finds no track to play, the renderer needs its one sample:
    // a default beyond the tracks, or a switch to the mute input, which restarts
    // the graph through here.
    CSwitcherInputPin* active = m_pActive.load(std::memory_order_relaxed);
    m_bPrimePending.store(active && active == mute, std::memory_order_relaxed);
}

void CSampleGate::Flushed(const CSwitcherInputPin* mute)
{
    ASSERT_HELD(m_pFilterLock);
    if (mute && m_pActive.load() == mute)
        m_bPrimePending.store(true);
}
