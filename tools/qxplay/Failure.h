#pragma once
#include <windows.h>

namespace qxplay {

// Prints "qxplay: <what> failed: 0x........" to stderr and hands the code back,
// so a failing call reads `if (FAILED(hr)) return Fail("RenderFile", hr);`.
HRESULT Fail(const char* what, HRESULT hr);

// Exit code for a run that ended with hr (0 only for success codes).
int ExitCodeFor(HRESULT hr);

}  // namespace qxplay
