#include "filter/SwitcherFilter.h"
#include "ui/EditorLaunch.h"
#include "ui/EditorParameters.h"
#include "ui/SettingsFileSave.h"
#include <cwchar>
#include <new>

namespace {

const WCHAR kQuestionStart[] = L"At least one Audio Track Name, LCID, or Default Audio Track has been changed in\r\n";
const WCHAR kQuestionEnd[] = L".\r\n\r\nDo you want to save changes ?";

// The wide path names the file as it is, whatever the system code page holds.
bool UserWantsToSave(const WCHAR* sourcePath)
{
    size_t chars = wcslen(kQuestionStart) + wcslen(sourcePath) + wcslen(kQuestionEnd) + 1;
    WCHAR* question = new (std::nothrow) WCHAR[chars];
    if (!question)
        return false;
    wcscpy(question, kQuestionStart);
    wcscat(question, sourcePath);
    wcscat(question, kQuestionEnd);
    bool yes = MessageBoxW(GetActiveWindow(), question, L"Question", MB_YESNO | MB_ICONQUESTION) == IDYES;
    delete[] question;
    return yes;
}

}  // namespace

STDMETHODIMP CSwitcherFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    // Only leaving a graph asks, and every time it leaves with changes: the
    // flag is never cleared.
    if (!graph && m_Catalogue.TracksChanged()) {
        const WCHAR* path = EditorSourcePath(this);
        if (!EditorCanWrite(path)) {
            OfferToKeepInSettingsFile(this, path);
        } else if (UserWantsToSave(path)) {
            WCHAR* parameters = BuildEditorParameters(this);
            if (parameters) {
                StartTagEditor(parameters);
                delete[] parameters;
            }
        }
    }
    return CBaseFilter::JoinFilterGraph(graph, name);
}
