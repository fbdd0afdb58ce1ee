#include "filter/SwitcherFilter.h"
#include "ui/EditorLaunch.h"
#include "ui/EditorParameters.h"
#include <cstdio>

namespace {

bool UserWantsToSave(const char* sourcePath)
{
    char question[TEXT_CHARS + 160];
    snprintf(question, sizeof question,
             "At least one Audio Track Name, LCID, or Default Audio Track has been changed in\r\n%s.\r\n\r\n"
             "Do you want to save changes ?",
             sourcePath);
    return MessageBoxA(GetActiveWindow(), question, "Question", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

STDMETHODIMP CSwitcherFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    // Only leaving a graph asks, and every time it leaves with changes: the
    // flag is never cleared.
    if (!graph && m_bTracksChanged && UserWantsToSave(m_szSourcePath)) {
        char* parameters = BuildEditorParameters(this);
        if (parameters) {
            StartTagEditor(parameters);
            delete[] parameters;
        }
    }
    return CBaseFilter::JoinFilterGraph(graph, name);
}
