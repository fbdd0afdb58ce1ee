#include "tests/kit/FileSplitter.h"
#include "tests/kit/PinQueries.h"

namespace qxtest {

HRESULT AddFileAndSplitter(IGraphBuilder* graph, const std::wstring& file, ComRef<IBaseFilter>* reader,
                           ComRef<IBaseFilter>* splitter, std::string* failedStep, REFCLSID splitterClass)
{
    HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reader->PutVoid());
    if (FAILED(GraphStep(hr, "File Source (Async)", failedStep)))
        return hr;
    ComRef<IFileSourceFilter> load = reader->As<IFileSourceFilter>(IID_IFileSourceFilter);
    hr = load ? load->Load(file.c_str(), nullptr) : E_NOINTERFACE;
    if (FAILED(GraphStep(hr, "loading the file", failedStep)))
        return hr;
    const bool avi = IsEqualCLSID(splitterClass, CLSID_AviSplitter);
    hr = CoCreateInstance(splitterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, splitter->PutVoid());
    if (FAILED(GraphStep(hr, avi ? "AVI splitter" : "the splitter", failedStep)))
        return hr;
    hr = graph->AddFilter(reader->Get(), L"Reader");
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(splitter->Get(), avi ? L"AVI Splitter" : L"Splitter");
    if (FAILED(GraphStep(hr, "adding the reader and the splitter", failedStep)))
        return hr;
    ComRef<IPin> readerOut = FirstPinOf(reader->Get(), PINDIR_OUTPUT);
    ComRef<IPin> splitterIn = FirstPinOf(splitter->Get(), PINDIR_INPUT);
    if (!readerOut || !splitterIn)
        return GraphStep(E_UNEXPECTED, "reader and splitter pins", failedStep);
    hr = graph->ConnectDirect(readerOut.Get(), splitterIn.Get(), nullptr);
    return GraphStep(hr, "reader to splitter", failedStep);
}

}  // namespace qxtest
