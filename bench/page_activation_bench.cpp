// What showing the property page costs with 8 tracks: one activation, which
// builds dialog 101, lists the tracks with a language lookup per line and
// selects the active one, followed by its deactivation. Against the same
// page with no tracks, which is the dialog alone, and against the 8 language
// lookups of the same names by themselves. The names are the defaults of a
// file without language tags, which match no language and so make each
// lookup walk every identifier.
#include "bench/BenchKit.h"
#include "catalogue/LanguageLookup.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PropertyPageHost.h"
#include "tests/kit/RecordingControl.h"
#include <ocidl.h>
#include <string>
#include <vector>

using namespace qxbench;
using qxtest::ComRef;

namespace {

const int kTracks = 8;
volatile LCID g_sink = 0;

std::vector<qxtest::FakeTrack> DefaultTracks(int count)
{
    std::vector<qxtest::FakeTrack> tracks;
    for (int i = 1; i <= count; i++)
        tracks.push_back({"Audio Track " + std::to_string(i), 0});
    return tracks;
}

// A page connected to a control with the given tracks, activated again and
// again inside a hidden window: a frame shows it the same way.
struct ConnectedPage {
    ComRef<qxtest::RecordingControl> control;
    ComRef<IPropertyPage> page;
    ComRef<qxtest::RecordingPageSite> site;
    HWND parent = nullptr;
    RECT rect = {0, 0, 0, 0};
    std::string error;

    ~ConnectedPage()
    {
        if (page) {
            page->SetObjects(0, nullptr);
            page.Reset();
        }
        if (parent)
            DestroyWindow(parent);
    }

    bool Open(int tracks)
    {
        control = qxtest::RecordingControl::Create(DefaultTracks(tracks), 1, 0);
        ComRef<IClassFactory> factory;
        if (FAILED(qxtest::ModuleUnderTest::Instance().GetClassObject(qxtest::kClsidSwitcherPage, IID_IClassFactory,
                                                                       factory.PutVoid())) ||
            FAILED(factory->CreateInstance(nullptr, IID_IPropertyPage, page.PutVoid())))
            return Fail("the page could not be created");
        site = qxtest::RecordingPageSite::Create();
        IUnknown* object = static_cast<ISwitcherControl*>(control.Get());
        if (FAILED(page->SetPageSite(site.Get())) || FAILED(page->SetObjects(1, &object)))
            return Fail("the page did not take the control");
        PROPPAGEINFO info = {};
        if (FAILED(page->GetPageInfo(&info)))
            return Fail("the page gave no size");
        CoTaskMemFree(info.pszTitle);
        rect = {0, 0, info.size.cx, info.size.cy};
        parent = CreateWindowExW(0, L"STATIC", L"frame", WS_OVERLAPPEDWINDOW, 0, 0, info.size.cx + 40,
                                 info.size.cy + 60, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        return parent ? true : Fail("no window for the page");
    }

    bool Fail(const char* why)
    {
        error = why;
        return false;
    }

    // The dialog is built anew by every activation; its messages are taken
    // on the way, as a frame's loop would.
    bool ShowAndHide(long count)
    {
        for (long i = 0; i < count; i++) {
            if (page->Activate(parent, &rect, FALSE) != S_OK)
                return false;
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            if (page->Deactivate() != S_OK)
                return false;
        }
        return true;
    }
};

bool Lookups(long count)
{
    std::vector<qxtest::FakeTrack> tracks = DefaultTracks(kTracks);
    for (long i = 0; i < count; i++) {
        for (const qxtest::FakeTrack& track : tracks)
            g_sink = LanguageToLcid(track.name.c_str());
    }
    return g_sink == 0x3FF;
}

}  // namespace

int main()
{
    const char* versusEmpty = "property page: activation with 8 tracks vs an empty page";
    const char* versusLookups = "property page: activation with 8 tracks vs their 8 language lookups";
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        PrintFigure(FailedFigure(versusEmpty, Aim::Report(), "COM did not start"));
        return 1;
    }
    int status = 0;
    {
        ConnectedPage full, empty;
        if (!qxtest::ModuleUnderTest::Instance().Loaded() || !full.Open(kTracks) || !empty.Open(0)) {
            std::string why = !full.error.empty() ? full.error : !empty.error.empty() ? empty.error
                                                                                      : "QXSwitch.ax did not load";
            PrintFigure(FailedFigure(versusEmpty, Aim::Report(), why));
            status = 1;
        } else {
            RunSettings settings = RunSettings::FromEnvironment();
            // An activation takes milliseconds under Wine: rounds of a few of them.
            settings.roundMs *= 4;
            Comparison cmp("activations", "activation");
            int withTracks = cmp.Add("8 tracks", [&](long n) { return full.ShowAndHide(n); });
            int without = cmp.Add("empty page", [&](long n) { return empty.ShowAndHide(n); });
            int lookups = cmp.Add("8 lookups", Lookups);
            std::string why;
            if (!cmp.Run(settings, &why)) {
                PrintFigure(FailedFigure(versusEmpty, Aim::Report(), why));
                status = 1;
            } else {
                PrintFigure(cmp.MakeFigure(versusEmpty, withTracks, without, Aim::Report()));
                PrintFigure(cmp.MakeFigure(versusLookups, withTracks, lookups, Aim::Report()));
            }
        }
    }
    CoUninitialize();
    return status;
}
