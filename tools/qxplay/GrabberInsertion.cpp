/*
 * Splices a Sample Grabber into a connection that already exists. The far pin and the connection
 * type are read first, while the link still stands; the grabber is then created, configured and
 * added to the graph, and only after that is the old link broken and replaced by two new ones. A
 * failure before the disconnect therefore leaves the old connection in place. DetachGrabber later
 * relies on the callback method recorded during insertion.
 */
#include "GrabberInsertion.h"

#include "Failure.h"

namespace qxplay {

namespace {

// qedit's Sample Grabber; the platform headers declare its interfaces but not its class.
const CLSID CLSID_QeditSampleGrabber = {
    0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

// Takes the first pin of the wanted direction, connected or not, and reports VFW_E_NOT_FOUND when
// the enumeration ends without one.
HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, ComPtr<IPin>& found) {
    ComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr)) return Fail("Sample Grabber EnumPins", hr);
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION dir;
        if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == direction) {
            found = pin;
            return S_OK;
        }
    }
    return Fail("finding the Sample Grabber's pins", VFW_E_NOT_FOUND);
}

}  // namespace

HRESULT InsertGrabber(IGraphBuilder* graph, IPin* output, ISampleGrabberCB* callback, GrabberCallback method,
                      InsertedGrabber& inserted) {
    if (!graph || !output || !callback) return E_POINTER;

    // This reference is the only way back to the far pin: once the link is broken, ConnectedTo no
    // longer returns it.
    ComPtr<IPin> renderer;
    HRESULT hr = output->ConnectedTo(&renderer);
    if (FAILED(hr)) return Fail("IPin::ConnectedTo on the switcher output", hr);
    OwnedMediaType type;
    hr = output->ConnectionMediaType(type.Receive());
    if (FAILED(hr)) return Fail("IPin::ConnectionMediaType on the switcher output", hr);

    hr = CoCreateInstance(CLSID_QeditSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&inserted.filter));
    if (FAILED(hr)) return Fail("CoCreateInstance(CLSID_SampleGrabber)", hr);
    hr = inserted.filter.As(&inserted.grabber);
    if (FAILED(hr)) return Fail("QueryInterface(IID_ISampleGrabber)", hr);

    // Only the type's kind is fixed, so the output may offer the grabber whatever it prefers.
    AM_MEDIA_TYPE accept = {};
    accept.majortype = type.Get().majortype;
    accept.subtype = type.Get().subtype;
    accept.formattype = type.Get().formattype;
    hr = inserted.grabber->SetMediaType(&accept);
    if (FAILED(hr)) return Fail("ISampleGrabber::SetMediaType", hr);
    // The samples go to the callback alone, so the grabber need not keep a copy of its own.
    hr = inserted.grabber->SetBufferSamples(FALSE);
    if (FAILED(hr)) return Fail("ISampleGrabber::SetBufferSamples", hr);
    // One-shot mode would end the stream after the first sample.
    hr = inserted.grabber->SetOneShot(FALSE);
    if (FAILED(hr)) return Fail("ISampleGrabber::SetOneShot", hr);
    hr = inserted.grabber->SetCallback(callback, static_cast<long>(method));
    if (FAILED(hr)) return Fail("ISampleGrabber::SetCallback", hr);
    // Recorded only once the callback is set, so that DetachGrabber can pass the same method
    // value.
    inserted.method = method;

    hr = graph->AddFilter(inserted.filter.Get(), L"Sample Grabber");
    if (FAILED(hr)) return Fail("IFilterGraph::AddFilter(Sample Grabber)", hr);
    ComPtr<IPin> grabberIn, grabberOut;
    hr = FindPin(inserted.filter.Get(), PINDIR_INPUT, grabberIn);
    if (FAILED(hr)) return hr;
    hr = FindPin(inserted.filter.Get(), PINDIR_OUTPUT, grabberOut);
    if (FAILED(hr)) return hr;

    // IFilterGraph::Disconnect breaks only the side it is given, so both pins need a call before
    // either can be connected again.
    hr = graph->Disconnect(output);
    if (FAILED(hr)) return Fail("IFilterGraph::Disconnect(switcher output)", hr);
    hr = graph->Disconnect(renderer.Get());
    if (FAILED(hr)) return Fail("IFilterGraph::Disconnect(renderer input)", hr);

    // Direct connections: no other filter may slip in between.
    hr = graph->ConnectDirect(output, grabberIn.Get(), nullptr);
    if (FAILED(hr)) return Fail("ConnectDirect(switcher output, Sample Grabber input)", hr);
    hr = graph->ConnectDirect(grabberOut.Get(), renderer.Get(), nullptr);
    if (FAILED(hr)) return Fail("ConnectDirect(Sample Grabber output, renderer input)", hr);

    // The grabber has a connected type only after its input is joined, and it may differ from the
    // one read above.
    hr = inserted.grabber->GetConnectedMediaType(inserted.delivered.Receive());
    if (FAILED(hr)) return Fail("ISampleGrabber::GetConnectedMediaType", hr);
    return S_OK;
}

// Does nothing when insertion failed before the grabber interface was obtained.
void DetachGrabber(InsertedGrabber& inserted) {
    if (inserted.grabber) inserted.grabber->SetCallback(nullptr, static_cast<long>(inserted.method));
}

}  // namespace qxplay
