#include "filter/SwitcherFilter.h"
#include "ui/EditorLaunch.h"
#include "ui/EditorParameters.h"

namespace {

bool UserWantsToSave(const char* sourcePath)
{
    // The path holds at most 259 characters, so the text stays within the buffer
    // and within wsprintf's limit of 1024.
    char question[TEXT_CHARS + 160];
    wsprintfA(question,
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
