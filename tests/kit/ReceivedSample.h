#pragma once
#include "MediaType.h"
#include <dshow.h>
#include <vector>

namespace qxtest {

// One sample as a sink saw it arrive.
struct ReceivedSample {
    std::vector<BYTE> bytes;
    const BYTE* data = nullptr;  // where the sample's buffer lay: whose buffer it was
    HRESULT timeResult = E_FAIL;  // of GetTime: S_OK, VFW_S_NO_STOP_TIME or a failure
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool hasMediaType = false;
    CMediaType mediaType;  // valid when hasMediaType
    bool syncPoint = false;
    bool preroll = false;
    bool discontinuity = false;
};

struct ReceivedSegment {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    double rate = 0.0;
};

}  // namespace qxtest
