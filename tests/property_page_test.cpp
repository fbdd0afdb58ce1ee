// The switcher's property page as a property frame drives it: dialog 101 and
// its title, the track list in track order, switching at once from the list
// and with "Switch !", Apply writing every line back, the base page's
// contract, and its COM registration. Most tests put the page on a recording
// stand-in for the control interface, so that every call is seen; the last
// ones put it on a real switcher playing three tracks.
// test-lock: registry desktop
#include "tests/kit/CatalogueFixture.h"
#include "tests/kit/DialogTemplate.h"
#include "tests/kit/ExpectedDialogItems.h"
#include "tests/kit/HResult.h"
#include "tests/kit/KnownLanguages.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/RecordedPageTest.h"
#include "tests/kit/SavePromptWatch.h"
#include "tests/kit/SwitcherFixture.h"

#include <gtest/gtest.h>
#include <cwchar>
#include <string>
#include <vector>

namespace qxtest {
namespace {

const int kSwitch = 1002;
const int kEdit = 1005;
const DWORD kVisible = WS_CHILD | WS_VISIBLE;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

HMODULE Module()
{
    return GetModuleHandleW(ModuleUnderTest::Instance().Path().c_str());
}

// Names that sort the other way round from their track order.
std::vector<FakeTrack> ThreeTracks()
{
    return {{"German", 7}, {"English", 9}, {"Arabic", 1}};
}

class PropertyPage : public RecordedPageTest {
protected:
    // The default audio language the page holds, as the track language
    // dialog shows it when it opens.
    LCID DefaultLanguageShown()
    {
        LCID shown = 0xDEADBEEF;
        EXPECT_TRUE(host_.EditLanguages([&](HWND dialog) {
            shown = SelectedComboLcid(GetDlgItem(dialog, 1006));
            ClickButton(dialog, IDCANCEL);
        }));
        return shown;
    }
};

const char kHelpText[] =
    "This plug-in allows you to play multiple-language video clips in Windows Media Player 6 and 9 switching "
    "audios stream on the fly.\n\nGo in the 'Audio and Language Tracks' or 'Language' menu of Windows Media "
    "Player to select the active audio stream.";

const ExpectedDialogItem kPageItems[] = {
    {1002, "button", "Switch !", BS_PUSHBUTTON | WS_TABSTOP | kVisible, 161, 98, 68, 14},
    {-1, "static", nullptr, SS_LEFT | WS_GROUP | kVisible, 4, 102, 136, 8},
    {-1, "static", kHelpText, SS_LEFT | kVisible, 4, 41, 150, 57},
    {1004, "listbox", "",
     LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_TABSTOP | kVisible, 161, 40, 67, 36},
    {-1, "static", nullptr, SS_CENTER | kVisible, 97, 0, 134, 38},
    {1005, "button", "Edit ...", BS_PUSHBUTTON | WS_TABSTOP | kVisible, 161, 80, 68, 14},
};

TEST_F(PropertyPage, DialogResourceIsThePageClientAreaControlForControl)
{
    DialogTemplate dialog;
    std::string error;
    ASSERT_TRUE(ReadDialogTemplate(Module(), 101, &dialog, &error)) << error;
    EXPECT_EQ(static_cast<DWORD>(WS_CHILD | DS_SETFONT | DS_FIXEDSYS), dialog.style);
    EXPECT_EQ(274, dialog.cx);
    EXPECT_EQ(141, dialog.cy);
    EXPECT_EQ("", dialog.caption);
    EXPECT_EQ("MS Shell Dlg", dialog.font);
    EXPECT_EQ(8, dialog.pointSize);
    ExpectDialogItems(dialog, kPageItems);
}

TEST_F(PropertyPage, TitleIsString306AndTheSizeIsTheDialogs)
{
    EXPECT_EQ("QXSwitch", ReadStringResource(Module(), 306));
    ASSERT_NO_FATAL_FAILURE(Open(ThreeTracks()));
    PROPPAGEINFO info = {};
    ASSERT_HR(S_OK, host_.Page()->GetPageInfo(&info));
    ASSERT_NE(nullptr, info.pszTitle);
    EXPECT_EQ(L"QXSwitch", std::wstring(info.pszTitle));
    CoTaskMemFree(info.pszTitle);
    EXPECT_EQ(nullptr, info.pszDocString);
    EXPECT_EQ(nullptr, info.pszHelpFile);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(host_.PageDialog(), &rect));
    EXPECT_GT(info.size.cx, 0);
    EXPECT_EQ(rect.right - rect.left, info.size.cx);
    EXPECT_EQ(rect.bottom - rect.top, info.size.cy);
}

TEST_F(PropertyPage, ThreeTracksAreThreeLinesInTrackOrderWithTheActiveOneSelected)
{
    ASSERT_NO_FATAL_FAILURE(Open(ThreeTracks(), 0, 1));
    EXPECT_EQ((std::vector<std::string>{"German", "English", "Arabic"}), host_.Lines());
    // Each line carries the language its name spells.
    EXPECT_EQ((std::vector<LCID>{7, 9, 1}), host_.LineLcids());
    EXPECT_EQ(1, host_.SelectedLine());
    // Showing the tracks switches nothing and changes nothing.
    EXPECT_TRUE(control_->Calls().empty());
    EXPECT_HR(S_FALSE, host_.Page()->IsPageDirty());
}

TEST_F(PropertyPage, ChoosingALineSwitchesAtOnceWithoutMakingThePageDirty)
{
    ASSERT_NO_FATAL_FAILURE(Open(ThreeTracks(), 0, 0));
    host_.ChooseLine(2);
    EXPECT_EQ(std::vector<std::string>{"SelectTrack(2)"}, control_->Calls());
    EXPECT_EQ(2, control_->Active());
    EXPECT_HR(S_FALSE, host_.Page()->IsPageDirty());
    EXPECT_TRUE(host_.Site()->StatusChanges().empty());
}

TEST_F(PropertyPage, SwitchOnTheLastTrackMakesTheFirstActiveAndSelectsItsLine)
{
    ASSERT_NO_FATAL_FAILURE(Open(ThreeTracks(), 0, 2));
    host_.Press(kSwitch);
    EXPECT_EQ(0, host_.SelectedLine());
    host_.Press(kSwitch);
    EXPECT_EQ(1, host_.SelectedLine());
    // The re-selection from code does not switch a second time.
    EXPECT_EQ((std::vector<std::string>{"NextTrack()", "NextTrack()"}), control_->Calls());
    EXPECT_HR(S_FALSE, host_.Page()->IsPageDirty());
}

TEST_F(PropertyPage, ApplyAfterAnEditWritesEveryLineAndLeavesThePageClean)
{
    // Track 1 is the default: its language, German, is the default language.
    ASSERT_NO_FATAL_FAILURE(Open(ThreeTracks(), 1, 1));
    // The second line becomes German too.
    ASSERT_TRUE(host_.EditLanguages([](HWND dialog) {
        ChooseComboLcid(GetDlgItem(dialog, 1004), 7);
        ClickButton(dialog, IDOK);
    }));
    EXPECT_HR(S_OK, host_.Page()->IsPageDirty());
    EXPECT_EQ(std::vector<DWORD>{PROPPAGESTATUS_DIRTY}, host_.Site()->StatusChanges());
    EXPECT_TRUE(control_->SetterCalls().empty()) << "nothing reaches the filter before Apply";

    ASSERT_HR(S_OK, host_.Page()->Apply());
    const std::string german = LanguageName(7);
    // Every line, in order; each line with the default language is made the
    // default, so the last of them stays.
    EXPECT_EQ((std::vector<std::string>{"SetTrackName(0, German)", "SetTrackLCID(0, 7)", "SetDefaultTrack(1)",
                                        "SetTrackName(1, " + german + ")", "SetTrackLCID(1, 7)", "SetDefaultTrack(2)",
                                        "SetTrackName(2, Arabic)", "SetTrackLCID(2, 1)"}),
              control_->SetterCalls());
    EXPECT_HR(S_FALSE, host_.Page()->IsPageDirty());
}

// A line that shows the display name of its track's own LCID writes that
// LCID back, whatever the lookup of the name gives; any other line writes
// the language its name looks up to.
TEST_F(PropertyPage, ApplyKeepsTheTrackLcidWhoseNameTheLineShows)
{
    const std::string american = LanguageName(0x409);
    ASSERT_NO_FATAL_FAILURE(Open({{american, 0x409}, {american, 0}, {"Deutsch", 0x40C}}, 0, 0));
    // Only the default audio language changes, which makes the page dirty.
    ASSERT_TRUE(host_.EditLanguages([](HWND dialog) {
        ChooseComboLcid(GetDlgItem(dialog, 1006), 12);
        ClickButton(dialog, IDOK);
    }));
    ASSERT_HR(S_OK, host_.Page()->Apply());
    // LCID 0 is no language, though the system names the user's for it.
    EXPECT_EQ((std::vector<std::string>{"SetTrackName(0, " + american + ")", "SetTrackLCID(0, 1033)",
                                        "SetTrackName(1, " + american + ")", "SetTrackLCID(1, 9)",
                                        "SetTrackName(2, Deutsch)", "SetTrackLCID(2, 7)"}),
              control_->SetterCalls());
}

TEST_F(PropertyPage, ApplyOnACleanPageCallsNoSetter)
{
    ASSERT_NO_FATAL_FAILURE(Open(ThreeTracks(), 2, 0));
    EXPECT_HR(S_OK, host_.Page()->Apply());
    EXPECT_TRUE(control_->SetterCalls().empty());
}

TEST_F(PropertyPage, EditsAreLostWithTheDialogAndApplyThenWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open(ThreeTracks(), 1, 0));
    ASSERT_TRUE(host_.EditLanguages([](HWND dialog) {
        ChooseComboLcid(GetDlgItem(dialog, 1004), 9);
        ClickButton(dialog, IDOK);
    }));
    ASSERT_HR(S_OK, host_.Page()->IsPageDirty());
    ASSERT_HR(S_OK, host_.Page()->Deactivate());
    EXPECT_HR(S_OK, host_.Page()->Apply());
    EXPECT_TRUE(control_->SetterCalls().empty());
    EXPECT_HR(S_FALSE, host_.Page()->IsPageDirty());
}

TEST_F(PropertyPage, WithoutTracksTheListStaysEmptyAndApplyWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open({}, 0, 0));
    EXPECT_TRUE(host_.Lines().empty());
    // Only the default language can change here.
    ASSERT_TRUE(host_.EditLanguages([](HWND dialog) {
        ChooseComboLcid(GetDlgItem(dialog, 1006), 9);
        ClickButton(dialog, IDOK);
    }));
    ASSERT_HR(S_OK, host_.Page()->IsPageDirty());
    EXPECT_HR(S_OK, host_.Page()->Apply());
    EXPECT_TRUE(control_->SetterCalls().empty());
}

struct DefaultCase {
    const char* label;
    LONG defaultNumber;
    LCID expected;  // the page's default audio language
};

void PrintTo(const DefaultCase& c, std::ostream* os)
{
    *os << c.label;
}

const DefaultCase kDefaults[] = {
    {"NoDefaultTrack", 0, 0},
    {"Undetermined", -1, 0},
    {"FirstTrack", 1, 7},
    {"LastTrack", 3, 1},
    {"BeyondTheLines", 4, 0},
};

class PageDefault : public PropertyPage, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(PageDefault, DefaultLanguageIsTheDefaultTracksLineLanguage)
{
    ASSERT_NO_FATAL_FAILURE(Open(ThreeTracks(), GetParam().defaultNumber, 0));
    EXPECT_EQ(GetParam().expected, DefaultLanguageShown());
}

INSTANTIATE_TEST_SUITE_P(Tracks, PageDefault, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) { return std::string(info.param.label); });

struct RefusalCase {
    const char* label;
    HRESULT objectAnswer;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.label;
}

const RefusalCase kRefusals[] = {
    {"NoInterface", E_NOINTERFACE},
    {"OtherFailure", E_ACCESSDENIED},
};

class PageRefusal : public PropertyPage, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PageRefusal, ObjectWithoutTheControlInterfaceIsRefusedWithNoInterface)
{
    control_ = RecordingControl::Create(ThreeTracks());
    control_->RefuseControlInterface(GetParam().objectAnswer);
    ASSERT_HR(S_OK, host_.Create());
    EXPECT_HR(E_NOINTERFACE, host_.Connect(static_cast<ISwitcherControl*>(control_.Get())));
    EXPECT_EQ(1u, RefCount(static_cast<ISwitcherControl*>(control_.Get())));
    // Without an object there is nothing to show or apply.
    RECT rect = {0, 0, 100, 100};
    EXPECT_HR(E_UNEXPECTED, host_.Page()->Activate(GetDesktopWindow(), &rect, FALSE));
    EXPECT_HR(E_UNEXPECTED, host_.Page()->Apply());
}

INSTANTIATE_TEST_SUITE_P(Objects, PageRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PropertyPage, BasePageRefusesCallsOutOfOrder)
{
    control_ = RecordingControl::Create(ThreeTracks());
    ASSERT_HR(S_OK, host_.Create());
    IPropertyPage* page = host_.Page();
    RECT rect = {0, 0, 100, 100};
    EXPECT_HR(E_UNEXPECTED, page->SetObjects(0, nullptr)) << "disconnect while nothing is held";
    EXPECT_HR(E_POINTER, page->SetObjects(1, nullptr));
    IUnknown* objects[2] = {static_cast<ISwitcherControl*>(control_.Get()),
                            static_cast<ISwitcherControl*>(control_.Get())};
    EXPECT_HR(E_UNEXPECTED, page->SetObjects(2, objects));
    EXPECT_HR(E_UNEXPECTED, page->Show(SW_SHOW)) << "no dialog yet";
    EXPECT_HR(E_UNEXPECTED, page->Deactivate());
    EXPECT_HR(E_POINTER, page->GetPageInfo(nullptr));
    EXPECT_HR(E_NOTIMPL, page->Help(nullptr));
    EXPECT_HR(E_NOTIMPL, page->TranslateAccelerator(nullptr));
    EXPECT_HR(S_FALSE, page->IsPageDirty());

    ASSERT_HR(S_OK, host_.Connect(objects[0]));
    EXPECT_HR(E_POINTER, page->Activate(GetDesktopWindow(), nullptr, FALSE));
    ASSERT_HR(S_OK, host_.Activate());
    EXPECT_HR(E_UNEXPECTED, page->Activate(host_.Frame(), &rect, FALSE)) << "already active";
    EXPECT_HR(E_INVALIDARG, page->Show(SW_MAXIMIZE));
    EXPECT_HR(S_OK, page->Show(SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(host_.PageDialog()));
    EXPECT_HR(S_OK, page->Show(SW_SHOW));
    EXPECT_HR(E_POINTER, page->Move(nullptr));
    RECT moved = {10, 20, 310, 220};
    EXPECT_HR(S_OK, page->Move(&moved));
    RECT client;
    GetWindowRect(host_.PageDialog(), &client);
    EXPECT_EQ(300, client.right - client.left);
    EXPECT_EQ(200, client.bottom - client.top);
    EXPECT_HR(E_UNEXPECTED, page->SetPageSite(host_.Site())) << "a second site";
    EXPECT_HR(S_OK, page->SetPageSite(nullptr));
    EXPECT_HR(E_UNEXPECTED, page->Apply()) << "no site";
}

TEST_F(PropertyPage, ReleasedWhileActiveTheLastReleaseLetsGoOfEverything)
{
    ASSERT_NO_FATAL_FAILURE(Open(ThreeTracks()));
    HWND dialog = host_.PageDialog();
    ASSERT_TRUE(IsWindow(dialog));
    ASSERT_EQ(2u, RefCount(host_.Site())) << "the host's reference and the page's";
    // What a frame that forgets Deactivate and SetObjects leaves behind.
    ComRef<IPropertyPage> page = host_.Abandon();
    EXPECT_EQ(0u, page.ReleaseAndCount());
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(1u, RefCount(host_.Site())) << "the page kept its site";
    // The control's reference went too; TearDown checks that.
}

TEST_F(PropertyPage, RegisteredAsAComClassButNotAsAFilter)
{
    ModuleUnderTest& module = ModuleUnderTest::Instance();
    ASSERT_HR(S_OK, module.RegisterServer());
    const wchar_t key[] = L"CLSID\\{4CC5CAE9-9E6F-436C-8948-F202A93E6EB6}";
    wchar_t value[MAX_PATH] = L"";
    LONG size = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueW(HKEY_CLASSES_ROOT, key, value, &size));
    EXPECT_EQ(L"Norvane Switcher IP Property Page", std::wstring(value));

    HKEY server = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, (std::wstring(key) + L"\\InprocServer32").c_str(), 0,
                                           KEY_READ, &server));
    DWORD bytes = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(server, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes));
    EXPECT_EQ(0, _wcsicmp(module.Path().c_str(), value)) << Narrow(value);
    bytes = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(server, L"ThreadingModel", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes));
    EXPECT_EQ(L"Both", std::wstring(value));
    RegCloseKey(server);

    // The filter mapper's default category holds the filter, not the page.
    const std::wstring instances = L"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\";
    HKEY entry = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT,
                                           (instances + L"{42F851FA-08C1-4098-8EBC-CC439B44C789}").c_str(), 0,
                                           KEY_READ, &entry));
    if (entry)
        RegCloseKey(entry);
    entry = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT,
                                           (instances + L"{4CC5CAE9-9E6F-436C-8948-F202A93E6EB6}").c_str(), 0,
                                           KEY_READ, &entry));
    if (entry)
        RegCloseKey(entry);

    ASSERT_HR(S_OK, module.UnregisterServer());
    HKEY gone = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &gone));
    if (gone)
        RegCloseKey(gone);
}

// The page on a real switcher whose three tracks play in a running graph:
// the names are the filter's own, the switching is the filter's.
class PageOnSwitcher : public SwitcherTest {
protected:
    void SetUp() override
    {
        SwitcherTest::SetUp();
        if (HasFatalFailure())
            return;
        const CMediaType pcm = PcmType(44100, 2, 16);
        TestSource* source = AddSource({pcm, pcm, pcm});
        ASSERT_TRUE(source);
        ASSERT_HR(S_OK, AddSwitcherToGraph());
        for (int i = 0; i < 3; i++)
            ASSERT_HR(S_OK, ConnectToFreeInput(source, i));
        TestSink* sink = AddSink();
        ASSERT_TRUE(sink);
        ASSERT_HR(S_OK, ConnectOutput(sink));
        ASSERT_HR(S_OK, Graph().Run());
        control_ = switcher_.As<ISwitcherControl>(IID_ISwitcherControl);
        ASSERT_TRUE(control_);
        // Names that sort the other way round from the tracks.
        const char* names[] = {"Zulu", "Swahili", "Arabic"};
        for (LONG i = 0; i < 3; i++)
            ASSERT_HR(S_OK, control_->SetTrackName(i, names[i]));
    }
    void TearDown() override
    {
        EXPECT_EQ(0u, host_.Close());
        control_.Reset();
        // The names were changed, so the switcher asks when it leaves.
        SavePromptWatch answersNo;
        SwitcherTest::TearDown();
    }

    void OpenPage()
    {
        ASSERT_HR(S_OK, host_.Create());
        ASSERT_HR(S_OK, host_.Connect(switcher_.Get()));
        ASSERT_HR(S_OK, host_.Activate());
    }

    ComRef<ISwitcherControl> control_;
    PropertyPageHost host_;
};

TEST_F(PageOnSwitcher, ListsTheTracksInTrackOrderAndSelectsTheActiveOne)
{
    ASSERT_HR(S_OK, control_->SelectTrack(1));
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    EXPECT_EQ((std::vector<std::string>{"Zulu", "Swahili", "Arabic"}), host_.Lines());
    EXPECT_EQ(1, host_.SelectedLine());
}

TEST_F(PageOnSwitcher, ChoosingALineAndSwitchChangeTheActiveTrackAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    host_.ChooseLine(2);
    EXPECT_EQ(2, control_->GetActiveTrack());
    host_.Press(kSwitch);
    EXPECT_EQ(0, control_->GetActiveTrack()) << "after the last track comes the first";
    EXPECT_EQ(0, host_.SelectedLine());
    host_.Press(kSwitch);
    EXPECT_EQ(1, control_->GetActiveTrack());
    EXPECT_EQ(1, host_.SelectedLine());
    EXPECT_HR(S_FALSE, host_.Page()->IsPageDirty());
}

TEST_F(PageOnSwitcher, ApplyRenamesTheTrackAndGivesItTheChosenLanguage)
{
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    host_.ChooseLine(1);
    ASSERT_TRUE(host_.EditLanguages([](HWND dialog) {
        ChooseComboLcid(GetDlgItem(dialog, 1004), 12);
        ClickButton(dialog, IDOK);
    }));
    ASSERT_HR(S_OK, host_.Page()->Apply());
    char name[260] = "";
    ASSERT_HR(S_OK, control_->GetTrackName(1, name));
    EXPECT_EQ(LanguageName(12), std::string(name));
    LCID lcid = 0;
    ASSERT_HR(S_OK, control_->GetTrackLCID(1, &lcid));
    EXPECT_EQ(12u, lcid);
    ASSERT_HR(S_OK, control_->GetTrackName(0, name));
    EXPECT_EQ("Zulu", std::string(name));
}

// The page on a switcher whose tracks the source's tags named, each with "0x"
// and an LCID, which the track shows as that language's display name.
class PageOnNamedTracks : public CatalogueTest {
protected:
    void TearDown() override
    {
        EXPECT_EQ(0u, host_.Close());
        // Apply changed the tracks, so the switcher asks when it leaves.
        SavePromptWatch answersNo;
        CatalogueTest::TearDown();
    }

    PropertyPageHost host_;
};

std::wstring HexText(LCID lcid)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%lx", static_cast<unsigned long>(lcid));
    return text;
}

// One track for every language the platform has a name for, the variants
// whose names look up to another language or to none included, and a last
// track without a language. Opening the page and giving one track another
// language leaves every other track's LCID exactly as it was.
TEST_F(PageOnNamedTracks, ApplyOfOneNewLanguageKeepsEveryOtherTracksLcid)
{
    std::vector<LCID> languages;
    std::vector<PublishedTag> tags;
    for (LCID lcid : KnownLanguages()) {
        if (DisplayName(lcid).empty())
            continue;
        languages.push_back(lcid);
        tags.push_back(TextTag(L"INFO/IAS" + std::to_wstring(languages.size()), HexText(lcid)));
    }
    ASSERT_GT(languages.size(), 100u);
    // No tag: "Audio Track n", which matches no language.
    languages.push_back(0x3FF);

    ByteFileSourceOptions file;
    file.fileName = L"C:\\qxtest-no-such-folder\\film.avi";
    file.bytes = MovieBytes(false, 0, {0});
    AddFileSource(file);
    RegisterBagClass();
    AddPublisher(std::move(tags));
    AddSwitcherAndQueryPins();
    ConnectTracks(static_cast<int>(languages.size()));
    ComRef<ISwitcherControl> control = Control();
    ASSERT_TRUE(control);
    for (LONG i = 0; i < static_cast<LONG>(languages.size()); ++i) {
        LCID lcid = 0xDEAD;
        ASSERT_HR(S_OK, control->GetTrackLCID(i, &lcid));
        ASSERT_EQ(languages[static_cast<size_t>(i)], lcid) << "track index " << i;
    }

    ASSERT_HR(S_OK, host_.Create());
    ASSERT_HR(S_OK, host_.Connect(switcher_.Get()));
    ASSERT_HR(S_OK, host_.Activate());
    const std::vector<std::string> names = host_.Lines();
    ASSERT_EQ(languages.size(), names.size());
    const int edited = host_.SelectedLine();
    ASSERT_GE(edited, 0);
    const LCID chosen = languages[static_cast<size_t>(edited)] == LANG_ITALIAN ? LANG_GERMAN : LANG_ITALIAN;
    ASSERT_TRUE(host_.EditLanguages([chosen](HWND dialog) {
        ChooseComboLcid(GetDlgItem(dialog, 1004), chosen);
        ClickButton(dialog, IDOK);
    }));
    ASSERT_HR(S_OK, host_.Page()->Apply());

    for (LONG i = 0; i < static_cast<LONG>(languages.size()); ++i) {
        const size_t line = static_cast<size_t>(i);
        LCID after = 0xDEAD;
        ASSERT_HR(S_OK, control->GetTrackLCID(i, &after));
        char name[260] = "";
        ASSERT_HR(S_OK, control->GetTrackName(i, name));
        if (i == edited) {
            EXPECT_EQ(chosen, after);
            EXPECT_EQ(LanguageName(chosen), name);
        } else {
            EXPECT_EQ(languages[line], after) << Narrow(HexText(languages[line])) << " '" << names[line]
                                              << "' came back as " << Narrow(HexText(after));
            EXPECT_EQ(names[line], name);
        }
    }
}

}  // namespace
}  // namespace qxtest
