#pragma once
#include <dshow.h>

namespace qxbench {

// The cheapest COM call there is: a method that returns S_OK, with the same
// shape as IMemInputPin::Receive, for a yardstick of what a call through a
// vtable costs on this machine.
struct INopReceiver : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) = 0;
};
extern const IID IID_INopReceiver;

// A new object as IUnknown; the caller asks it for INopReceiver, so that the
// call site only ever sees an interface pointer found at run time.
HRESULT CreateNopReceiver(IUnknown** object);

}  // namespace qxbench
