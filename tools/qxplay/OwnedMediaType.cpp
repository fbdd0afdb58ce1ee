/*
 * Manages the lifetime of one AM_MEDIA_TYPE, including its format block and pUnk. Contents arrive
 * by move, by Receive or by Adopt, and each way in that replaces a value releases the old one
 * through Clear. The set flag decides whether IsAudio and Wave look at the contents.
 */
#include "OwnedMediaType.h"

namespace qxplay {

OwnedMediaType::OwnedMediaType() : m_type(), m_bSet(false) {}

OwnedMediaType::~OwnedMediaType() { Clear(); }

OwnedMediaType::OwnedMediaType(OwnedMediaType&& other) noexcept
    : m_type(other.m_type), m_bSet(other.m_bSet) {
    // The source is emptied so that its destructor does not free the block a second time.
    other.m_type = AM_MEDIA_TYPE();
    other.m_bSet = false;
}

OwnedMediaType& OwnedMediaType::operator=(OwnedMediaType&& other) noexcept {
    // Without this test, assigning an object to itself would free its own block.
    if (this != &other) {
        Clear();
        m_type = other.m_type;
        m_bSet = other.m_bSet;
        other.m_type = AM_MEDIA_TYPE();
        other.m_bSet = false;
    }
    return *this;
}

AM_MEDIA_TYPE* OwnedMediaType::Receive() {
    Clear();
    // Marked set up front: a callee that fails may still have filled parts of it.
    m_bSet = true;
    return &m_type;
}

void OwnedMediaType::Adopt(AM_MEDIA_TYPE* allocated) {
    Clear();
    if (!allocated) return;
    // A shallow copy: the format block and pUnk change owner, so only the outer structure is
    // freed.
    m_type = *allocated;
    m_bSet = true;
    CoTaskMemFree(allocated);
}

void OwnedMediaType::Clear() {
    if (m_type.pbFormat) CoTaskMemFree(m_type.pbFormat);
    if (m_type.pUnk) m_type.pUnk->Release();
    m_type = AM_MEDIA_TYPE();
    m_bSet = false;
}

bool OwnedMediaType::IsAudio() const { return m_bSet && m_type.majortype == MEDIATYPE_Audio; }

const WAVEFORMATEX* OwnedMediaType::Wave() const {
    if (!m_bSet || m_type.formattype != FORMAT_WaveFormatEx || !m_type.pbFormat) return nullptr;
    if (m_type.cbFormat < sizeof(WAVEFORMATEX) - sizeof(WORD)) return nullptr;
    // With cbSize 22 the block must hold 18 + 22 = 40 bytes; a shorter one yields null.
    const WAVEFORMATEX* wave = reinterpret_cast<const WAVEFORMATEX*>(m_type.pbFormat);
    // cbSize is absent from a bare PCMWAVEFORMAT; read it only when it is there.
    if (m_type.cbFormat >= sizeof(WAVEFORMATEX) &&
        m_type.cbFormat < sizeof(WAVEFORMATEX) + wave->cbSize)
        return nullptr;
    return wave;
}

}  // namespace qxplay
