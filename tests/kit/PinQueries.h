#pragma once
#include "tests/kit/ComRef.h"
#include <dshow.h>
#include <string>
#include <vector>

namespace qxtest {

// A filter's pins as its pin enumerator lists them, each with a reference.
// An enumerator that goes out of date is started again.
std::vector<ComRef<IPin>> EnumeratePins(IBaseFilter* filter);
int PinCount(IBaseFilter* filter);
// The pin at an enumeration position, or none.
ComRef<IPin> PinAt(IBaseFilter* filter, int index);
ComRef<IPin> LastPin(IBaseFilter* filter);
// FindPin's answer; the pin is null when the result is a failure.
ComRef<IPin> FindPinById(IBaseFilter* filter, const wchar_t* id, HRESULT* result = nullptr);

std::wstring PinId(IPin* pin);    // QueryId, empty on failure
std::wstring PinName(IPin* pin);  // QueryPinInfo's name
PIN_DIRECTION PinDirection(IPin* pin);
bool IsConnected(IPin* pin);
ComRef<IPin> ConnectedPeer(IPin* pin);
// The pin's connection type; false when it is not connected.
bool ConnectionType(IPin* pin, AM_MEDIA_TYPE* out);
// The filter's first pin of that direction, or none.
ComRef<IPin> FirstPinOf(IBaseFilter* filter, PIN_DIRECTION direction);

// A step of building a graph: a failure names the step in *failedStep.
HRESULT GraphStep(HRESULT hr, const char* what, std::string* failedStep);

// Whether the pin's owner is the given filter (QueryPinInfo).
bool BelongsTo(IPin* pin, IBaseFilter* filter);

// "Audio Track 7" as a wide string.
std::wstring TrackName(int trackNumber);

}  // namespace qxtest
