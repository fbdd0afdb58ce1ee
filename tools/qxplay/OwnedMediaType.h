#pragma once
#include <windows.h>
#include <dshow.h>
#include <mmreg.h>

namespace qxplay {

// An AM_MEDIA_TYPE whose format block and pUnk it owns (pins fill them from the task allocator).
class OwnedMediaType {
public:
    OwnedMediaType();
    ~OwnedMediaType();
    OwnedMediaType(OwnedMediaType&& other) noexcept;
    OwnedMediaType& operator=(OwnedMediaType&& other) noexcept;
    OwnedMediaType(const OwnedMediaType&) = delete;
    OwnedMediaType& operator=(const OwnedMediaType&) = delete;

    // Cleared first, for handing to GetConnectionMediaType and the like.
    AM_MEDIA_TYPE* Receive();
    // Takes over a type the task allocator made (as IEnumMediaTypes hands out), freeing the shell.
    void Adopt(AM_MEDIA_TYPE* allocated);

    const AM_MEDIA_TYPE& Get() const { return m_type; }
    bool IsSet() const { return m_bSet; }
    bool IsAudio() const;
    // The wave format when the type carries one, else null; cbSize may lie beyond a bare
    // PCMWAVEFORMAT block, so only the fields before it are to be read.
    const WAVEFORMATEX* Wave() const;

private:
    void Clear();
    AM_MEDIA_TYPE m_type;
    bool m_bSet;
};

}  // namespace qxplay
