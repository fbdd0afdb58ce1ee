#pragma once
#include "filter/SwitcherFilter.h"

// The single output, "Output": the kit's in-place output pin. Seeking on it goes
// to the first input's upstream.
class CSwitcherOutputPin : public CTransInPlaceOutputPin {
public:
    CSwitcherOutputPin(CSwitcherFilter* filter, HRESULT* phr);
};
