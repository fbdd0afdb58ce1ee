#pragma once
// The platform's DirectShow declarations, included once for the whole kit.
#ifndef STRSAFE_NO_DEPRECATE
#define STRSAFE_NO_DEPRECATE
#endif
#include <windows.h>
#include <dshow.h>
#include <new>
