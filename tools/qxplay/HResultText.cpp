/*
 * Turns an HRESULT into readable text: the number comes first, followed by an explanation in
 * brackets when one is found. The system's message table is asked first, and the local table of
 * DirectShow names serves only codes the system does not know. A code found in neither place
 * yields the bare number.
 */
#include "HResultText.h"

#include <dshow.h>

#include <cstdio>

#include "Text.h"

namespace qxplay {

namespace {

struct NamedCode {
    HRESULT hr;
    const char* name;
};

// Stringizing the constant's own name keeps value and text from drifting apart.
#define QX_CODE(c) {c, #c}
const NamedCode g_DirectShowCodes[] = {
    QX_CODE(VFW_E_CANNOT_RENDER),        QX_CODE(VFW_E_CANNOT_CONNECT),
    QX_CODE(VFW_E_NOT_FOUND),            QX_CODE(VFW_E_TYPE_NOT_ACCEPTED),
    QX_CODE(VFW_E_NO_ACCEPTABLE_TYPES),  QX_CODE(VFW_E_INVALIDMEDIATYPE),
    QX_CODE(VFW_E_NOT_CONNECTED),        QX_CODE(VFW_E_ALREADY_CONNECTED),
    QX_CODE(VFW_E_NOT_STOPPED),          QX_CODE(VFW_E_WRONG_STATE),
    QX_CODE(VFW_E_UNSUPPORTED_STREAM),   QX_CODE(VFW_E_INVALID_FILE_FORMAT),
    QX_CODE(VFW_E_UNKNOWN_FILE_TYPE),    QX_CODE(VFW_E_NOT_IN_GRAPH),
    QX_CODE(VFW_E_NO_ALLOCATOR),         QX_CODE(VFW_E_RUNTIME_ERROR),
    QX_CODE(VFW_E_SAMPLE_REJECTED),      QX_CODE(VFW_E_TIMEOUT),
    QX_CODE(VFW_S_PARTIAL_RENDER),       QX_CODE(VFW_S_AUDIO_NOT_RENDERED),
    QX_CODE(VFW_S_VIDEO_NOT_RENDERED),   QX_CODE(VFW_S_STATE_INTERMEDIATE),
};
#undef QX_CODE

const char* DirectShowCodeName(HRESULT hr) {
    for (const NamedCode& code : g_DirectShowCodes)
        if (code.hr == hr) return code.name;
    return nullptr;
}

}  // namespace

std::string HResultText(HRESULT hr) {
    char buf[16];
    // Eight padded digits after the prefix take 10 characters and the terminator, which fits the
    // buffer.
    std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
    std::string out = buf;
    wchar_t* message = nullptr;
    // The system allocates the buffer, so its address is passed in place of a buffer and LocalFree
    // must release it. No arguments are supplied, hence inserts such as %1 are left as they are.
    DWORD len = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, static_cast<DWORD>(hr), 0,
                               reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (len && message) {
        std::string text = Utf8(message);
        // System messages usually end in a line break, which would split the caller's line.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        if (!text.empty()) out += " (" + text + ")";
    }
    if (message) LocalFree(message);
    if (len) return out;
    // DirectShow's own codes are not in the system's message table (and Wine's AMGetErrorText
    // only repeats the number), so the common ones are named here.
    if (const char* name = DirectShowCodeName(hr)) out += std::string(" (") + name + ")";
    return out;
}

}  // namespace qxplay
