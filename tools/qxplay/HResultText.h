#pragma once
#include <windows.h>
#include <string>

namespace qxplay {

// "0x80040216" and, when known, the system's message or the DirectShow code's name after it.
std::string HResultText(HRESULT hr);

}  // namespace qxplay
