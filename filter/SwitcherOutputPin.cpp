/*
 * Builds the output pin; its behaviour comes from the copying base.
 */
#include "filter/SwitcherOutputPin.h"

CSwitcherOutputPin::CSwitcherOutputPin(CSwitcherFilter* filter, HRESULT* phr)
    : CCopyOutputPin(nullptr, filter, phr, L"Output")
{
}
