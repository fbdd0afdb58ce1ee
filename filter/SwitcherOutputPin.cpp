#include "filter/SwitcherOutputPin.h"

CSwitcherOutputPin::CSwitcherOutputPin(CSwitcherFilter* filter, HRESULT* phr)
    : CTransInPlaceOutputPin(nullptr, filter, phr, L"Output")
{
}
