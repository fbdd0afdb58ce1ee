#pragma once
#include "filter/SwitcherFilter.h"

// The single output, "Output": the kit's copying output. Seeking on it goes
// to the active track's upstream.
class CSwitcherOutputPin : public CCopyOutputPin {
public:
    CSwitcherOutputPin(CSwitcherFilter* filter, HRESULT* phr);
};
