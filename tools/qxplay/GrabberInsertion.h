#pragma once
#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <wrl/client.h>

#include "OwnedMediaType.h"

namespace qxplay {

using Microsoft::WRL::ComPtr;

// Which of the callback's methods the grabber calls (ISampleGrabber::SetCallback).
enum class GrabberCallback : long { Sample = 0, Buffer = 1 };

// A Sample Grabber put between an output pin and the input it fed.
struct InsertedGrabber {
    ComPtr<IBaseFilter> filter;
    ComPtr<ISampleGrabber> grabber;
    OwnedMediaType delivered;    // the grabber's connected type: what reaches the renderer
    GrabberCallback method = GrabberCallback::Buffer;
};

// Disconnects output from its peer, adds a Sample Grabber calling the callback's method,
// and connects output -> grabber -> the former peer. The graph must be stopped.
HRESULT InsertGrabber(IGraphBuilder* graph, IPin* output, ISampleGrabberCB* callback, GrabberCallback method,
                      InsertedGrabber& inserted);

// Unhooks the callback, so the grabber holds no reference to it once playback is over.
void DetachGrabber(InsertedGrabber& inserted);

}  // namespace qxplay
