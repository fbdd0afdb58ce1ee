#include "tests/kit/FreeRunningGraph.h"
#include "tests/kit/ComRef.h"

namespace qxtest {

HRESULT RemoveClock(IGraphBuilder* graph)
{
    if (!graph)
        return E_POINTER;
    ComRef<IMediaFilter> timing = ComRef<IGraphBuilder>::Share(graph).As<IMediaFilter>(IID_IMediaFilter);
    return timing ? timing->SetSyncSource(nullptr) : E_NOINTERFACE;
}

HRESULT WaitForCompletion(IGraphBuilder* graph, DWORD timeoutMs, long* code)
{
    if (!graph)
        return E_POINTER;
    ComRef<IMediaEvent> events = ComRef<IGraphBuilder>::Share(graph).As<IMediaEvent>(IID_IMediaEvent);
    if (!events)
        return E_NOINTERFACE;
    const DWORD begin = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - begin;
        if (spent >= timeoutMs)
            return E_ABORT;
        long got = 0;
        LONG_PTR param1 = 0, param2 = 0;
        // Wine's GetEvent can give up early with E_ABORT; the deadline decides.
        if (events->GetEvent(&got, &param1, &param2, static_cast<long>(timeoutMs - spent)) != S_OK) {
            Sleep(1);
            continue;
        }
        const HRESULT carried = static_cast<HRESULT>(param1);  // an abort's reason
        events->FreeEventParams(got, param1, param2);
        if (code)
            *code = got;
        if (got == EC_COMPLETE)
            return S_OK;
        if (got == EC_ERRORABORT || got == EC_USERABORT)
            return FAILED(carried) ? carried : E_FAIL;
    }
}

}  // namespace qxtest
