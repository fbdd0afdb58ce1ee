/*
 * Reports failures on stderr after flushing stdout to keep their order, and turns a success code
 * into E_FAIL.
 */
#include "Failure.h"

#include <cstdio>

#include "HResultText.h"

namespace qxplay {

HRESULT Fail(const char* what, HRESULT hr) {
    std::fflush(stdout);
    std::fprintf(stderr, "qxplay: %s failed: %s\n", what, HResultText(hr).c_str());
    std::fflush(stderr);
    return FAILED(hr) ? hr : E_FAIL;
}

int ExitCodeFor(HRESULT hr) { return SUCCEEDED(hr) ? 0 : 1; }

}  // namespace qxplay
