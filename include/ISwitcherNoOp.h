#pragma once
// A private interface of the Norvane Stream Switcher whose one method accepts
// a call and does nothing; callers that probe for it find it answered.
#include <windows.h>
#include <unknwn.h>

// {3A0DAA30-908D-4789-BA87-AED879B5C49B}
inline constexpr IID IID_ISwitcherNoOp = {
    0x3a0daa30, 0x908d, 0x4789, {0xba, 0x87, 0xae, 0xd8, 0x79, 0xb5, 0xc4, 0x9b}};

struct ISwitcherNoOp : public IUnknown {
    // S_OK; none of the five arguments is read.
    virtual HRESULT STDMETHODCALLTYPE Ignore(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e) = 0;
};
