// The track language dialog behind the page's "Edit ...": dialog 102, the
// language entries the system names, where the two boxes open, and what OK
// and Cancel leave in the page. The page sits on a recording stand-in for
// the control interface; Apply shows what the dialog left in it.
// Windows, focus and message boxes of one desktop: one such test at a time.
// test-lock: desktop
#include "tests/kit/DialogTemplate.h"
#include "tests/kit/ExpectedDialogItems.h"
#include "tests/kit/HResult.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/RecordedPageTest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qxtest {
namespace {

const int kTrackBox = 1004;
const int kDefaultBox = 1006;
const DWORD kVisible = WS_CHILD | WS_VISIBLE;

int SelectedEntry(HWND box)
{
    return static_cast<int>(SendMessageA(box, CB_GETCURSEL, 0, 0));
}

// The page on a recording control, as in the page's own tests.
class LanguageDialog : public RecordedPageTest {
protected:
    // The dialog's two boxes as they opened; the dialog is then cancelled.
    void Peek(LCID* track, LCID* defaultLanguage)
    {
        ASSERT_TRUE(host_.EditLanguages([&](HWND dialog) {
            *track = SelectedComboLcid(GetDlgItem(dialog, kTrackBox));
            *defaultLanguage = SelectedComboLcid(GetDlgItem(dialog, kDefaultBox));
            ClickButton(dialog, IDCANCEL);
        }));
    }
};

// Track names that are LCIDs written out give the lines exactly those LCIDs.
std::vector<FakeTrack> TracksNamed(std::vector<std::string> names)
{
    std::vector<FakeTrack> tracks;
    for (std::string& name : names)
        tracks.push_back({std::move(name), 0});
    return tracks;
}

const DWORD kComboStyle = CBS_DROPDOWNLIST | CBS_SORT | CBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP | kVisible;

const ExpectedDialogItem kDialogItems[] = {
    {IDOK, "button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible, 145, 62, 39, 14},
    {IDCANCEL, "button", "&Cancel", BS_PUSHBUTTON | WS_TABSTOP | kVisible, 189, 62, 39, 14},
    {1004, "combobox", "", kComboStyle, 8, 42, 220, 120},
    {1006, "combobox", "", kComboStyle, 8, 15, 220, 120},
    {-1, "static", "Default Audio Language :", SS_LEFT | WS_GROUP | kVisible, 4, 4, 82, 8},
    {-1, "static", "Audio Language of this Track :", SS_LEFT | WS_GROUP | kVisible, 4, 31, 101, 8},
};

TEST_F(LanguageDialog, DialogResourceIsTheModalDialogControlForControl)
{
    DialogTemplate dialog;
    std::string error;
    HMODULE module = GetModuleHandleW(ModuleUnderTest::Instance().Path().c_str());
    ASSERT_TRUE(ReadDialogTemplate(module, 102, &dialog, &error)) << error;
    EXPECT_EQ(static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | DS_MODALFRAME |
                                 DS_CENTER | DS_SETFONT | DS_FIXEDSYS),
              dialog.style);
    EXPECT_EQ(0u, dialog.style & WS_SYSMENU);
    EXPECT_EQ("Audio and Language Tracks", dialog.caption);
    EXPECT_EQ(236, dialog.cx);
    EXPECT_EQ(83, dialog.cy);
    EXPECT_EQ("MS Shell Dlg", dialog.font);
    EXPECT_EQ(8, dialog.pointSize);
    ExpectDialogItems(dialog, kDialogItems);
}

TEST_F(LanguageDialog, BothBoxesOfferDefaultOrNoneThenEveryNamedPrimaryLanguageInOrder)
{
    ASSERT_NO_FATAL_FAILURE(Open(TracksNamed({"0x9"}), 1, 0));
    std::vector<std::string> expectedTexts;
    std::vector<LCID> expectedLcids;
    for (LCID lcid = 1; lcid <= 1023; lcid++) {
        char name[260];
        if (GetLocaleInfoA(lcid, LOCALE_SLANGUAGE | LOCALE_USE_CP_ACP, name, sizeof name) > 1) {
            expectedTexts.push_back(name);
            expectedLcids.push_back(lcid);
        }
    }
    ASSERT_FALSE(expectedLcids.empty()) << "the system names no language";

    std::vector<std::string> defaultTexts, trackTexts;
    std::vector<LCID> defaultLcids, trackLcids;
    HWND owner = nullptr, focus = nullptr, trackBox = nullptr;
    bool frameEnabled = true;
    ASSERT_TRUE(host_.EditLanguages([&](HWND dialog) {
        defaultTexts = ComboTexts(GetDlgItem(dialog, kDefaultBox));
        defaultLcids = ComboLcids(GetDlgItem(dialog, kDefaultBox));
        trackTexts = ComboTexts(GetDlgItem(dialog, kTrackBox));
        trackLcids = ComboLcids(GetDlgItem(dialog, kTrackBox));
        owner = GetWindow(dialog, GW_OWNER);
        frameEnabled = IsWindowEnabled(host_.Frame()) != FALSE;
        trackBox = GetDlgItem(dialog, kTrackBox);
        GUITHREADINFO gui = {};
        gui.cbSize = sizeof gui;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui))
            focus = gui.hwndFocus;
        ClickButton(dialog, IDCANCEL);
    }));

    ASSERT_FALSE(defaultTexts.empty());
    ASSERT_FALSE(trackTexts.empty());
    EXPECT_EQ("(Default)", defaultTexts[0]);
    EXPECT_EQ("(None)", trackTexts[0]);
    EXPECT_EQ(0u, defaultLcids[0]);
    EXPECT_EQ(0u, trackLcids[0]);
    // Filling order, not sorted: an entry has one position in both boxes.
    EXPECT_EQ(expectedTexts, std::vector<std::string>(defaultTexts.begin() + 1, defaultTexts.end()));
    EXPECT_EQ(expectedTexts, std::vector<std::string>(trackTexts.begin() + 1, trackTexts.end()));
    EXPECT_EQ(expectedLcids, std::vector<LCID>(defaultLcids.begin() + 1, defaultLcids.end()));
    EXPECT_EQ(expectedLcids, std::vector<LCID>(trackLcids.begin() + 1, trackLcids.end()));
    // Modal to the page, and typing goes to the track's language first.
    EXPECT_EQ(host_.Frame(), owner);
    EXPECT_FALSE(frameEnabled);
    EXPECT_EQ(trackBox, focus);
}

struct OpeningCase {
    const char* label;
    const char* trackName;    // the selected line
    const char* defaultName;  // the default track's line
    LCID trackShown;
    LCID defaultShown;
};

void PrintTo(const OpeningCase& c, std::ostream* os)
{
    *os << c.label;
}

const OpeningCase kOpenings[] = {
    {"NeutralLanguagesAreListed", "0x9", "0x7", 9, 7},
    {"FullLocalesAreNot", "0x409", "0x40c", 0, 0},
    {"NoLanguage", "0x0", "0x0", 0, 0},
    {"LowWordCounts", "0x1000c", "0x20007", 12, 7},
    {"HighestIdentifier", "0x3ff", "0x1", 0x3FF, 1},
};

class LanguageDialogOpening : public LanguageDialog, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(LanguageDialogOpening, BoxesOpenOnTheLineLanguageAndTheDefaultLanguage)
{
    const OpeningCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(TracksNamed({c.trackName, c.defaultName}), 2, 0));
    // Where the system has no name for it, only the first entry can be shown.
    LCID trackShown = c.trackShown && LanguageName(c.trackShown).empty() ? 0 : c.trackShown;
    LCID track = 0, defaultLanguage = 0;
    ASSERT_NO_FATAL_FAILURE(Peek(&track, &defaultLanguage));
    EXPECT_EQ(trackShown, track);
    EXPECT_EQ(c.defaultShown, defaultLanguage);
    EXPECT_HR(S_FALSE, host_.Page()->IsPageDirty()) << "opening and cancelling changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Lines, LanguageDialogOpening, ::testing::ValuesIn(kOpenings),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(LanguageDialog, OkWithoutChangesLeavesThePageClean)
{
    ASSERT_NO_FATAL_FAILURE(Open(TracksNamed({"0x9", "0x7"}), 2, 0));
    ASSERT_TRUE(host_.EditLanguages([](HWND dialog) { ClickButton(dialog, IDOK); }));
    EXPECT_HR(S_FALSE, host_.Page()->IsPageDirty());
    EXPECT_TRUE(host_.Site()->StatusChanges().empty());
    EXPECT_EQ((std::vector<std::string>{"0x9", "0x7"}), host_.Lines());
}

TEST_F(LanguageDialog, UnlistedDefaultLanguageOpensOnDefaultAndOkStoresZero)
{
    // The default track's language, 1033, is a full locale, not a listed one.
    ASSERT_NO_FATAL_FAILURE(Open(TracksNamed({"0x409", "0x0"}), 1, 0));
    ASSERT_TRUE(host_.EditLanguages([](HWND dialog) {
        EXPECT_EQ(0, SelectedEntry(GetDlgItem(dialog, kDefaultBox)));
        ClickButton(dialog, IDOK);
    }));
    EXPECT_HR(S_OK, host_.Page()->IsPageDirty());
    EXPECT_EQ(std::vector<DWORD>{PROPPAGESTATUS_DIRTY}, host_.Site()->StatusChanges());
    ASSERT_HR(S_OK, host_.Page()->Apply());
    // 0 is the default audio language now: the line carrying 0 becomes the
    // default track, the one carrying 1033 no longer does.
    EXPECT_EQ((std::vector<std::string>{"SetTrackName(0, 0x409)", "SetTrackLCID(0, 1033)", "SetTrackName(1, 0x0)",
                                        "SetTrackLCID(1, 0)", "SetDefaultTrack(2)"}),
              control_->SetterCalls());
}

TEST_F(LanguageDialog, ChoosingDefaultWithNoLineWithoutLanguageLeavesTheDefaultTrackAlone)
{
    ASSERT_NO_FATAL_FAILURE(Open(TracksNamed({"0x9", "0x7"}), 2, 0));
    ASSERT_TRUE(host_.EditLanguages([](HWND dialog) {
        SendMessageA(GetDlgItem(dialog, kDefaultBox), CB_SETCURSEL, 0, 0);
        ClickButton(dialog, IDOK);
    }));
    EXPECT_HR(S_OK, host_.Page()->IsPageDirty());
    ASSERT_HR(S_OK, host_.Page()->Apply());
    for (const std::string& call : control_->SetterCalls())
        EXPECT_EQ(std::string::npos, call.find("SetDefaultTrack")) << call;
}

TEST_F(LanguageDialog, CancelAfterChangesInBothBoxesLeavesThePageAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Open(TracksNamed({"0x9", "0x7", "0xc"}), 2, 1));
    ASSERT_TRUE(host_.EditLanguages([](HWND dialog) {
        ChooseComboLcid(GetDlgItem(dialog, kTrackBox), 12);
        ChooseComboLcid(GetDlgItem(dialog, kDefaultBox), 9);
        ClickButton(dialog, IDCANCEL);
    }));
    EXPECT_HR(S_FALSE, host_.Page()->IsPageDirty());
    EXPECT_TRUE(host_.Site()->StatusChanges().empty());
    EXPECT_EQ((std::vector<std::string>{"0x9", "0x7", "0xc"}), host_.Lines());
    EXPECT_EQ((std::vector<LCID>{9, 7, 12}), host_.LineLcids());
    EXPECT_EQ(1, host_.SelectedLine());
    LCID track = 0, defaultLanguage = 0;
    ASSERT_NO_FATAL_FAILURE(Peek(&track, &defaultLanguage));
    EXPECT_EQ(7u, track);
    EXPECT_EQ(7u, defaultLanguage);
}

TEST_F(LanguageDialog, NewLanguageReplacesTheLineInPlaceAndKeepsItSelected)
{
    ASSERT_NO_FATAL_FAILURE(Open(TracksNamed({"0x9", "0x7", "0xc"}), 1, 1));
    ASSERT_TRUE(host_.EditLanguages([](HWND dialog) {
        ChooseComboLcid(GetDlgItem(dialog, kTrackBox), 10);
        ClickButton(dialog, IDOK);
    }));
    EXPECT_EQ((std::vector<std::string>{"0x9", LanguageName(10), "0xc"}), host_.Lines());
    EXPECT_EQ((std::vector<LCID>{9, 10, 12}), host_.LineLcids());
    EXPECT_EQ(1, host_.SelectedLine());
    EXPECT_HR(S_OK, host_.Page()->IsPageDirty());
    EXPECT_EQ(std::vector<DWORD>{PROPPAGESTATUS_DIRTY}, host_.Site()->StatusChanges());
    EXPECT_TRUE(control_->Calls().empty()) << "nothing reaches the filter before Apply";
}

struct UnchangedCase {
    const char* label;
    LONG active;     // the page's selected line; beyond the lines: none
    LCID chosen;     // the track box entry chosen, 0 for "(None)"
};

void PrintTo(const UnchangedCase& c, std::ostream* os)
{
    *os << c.label;
}

const UnchangedCase kUnchanged[] = {
    {"NoneChosen", 0, 0},
    {"SameLanguage", 1, 7},
    {"NoLineSelected", 5, 12},
};

class LanguageDialogUnchanged : public LanguageDialog, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(LanguageDialogUnchanged, OkLeavesTheLinesAndThePageClean)
{
    const UnchangedCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(TracksNamed({"0x9", "0x7"}), 1, c.active));
    ASSERT_TRUE(host_.EditLanguages([c](HWND dialog) {
        HWND box = GetDlgItem(dialog, kTrackBox);
        if (c.chosen)
            ChooseComboLcid(box, c.chosen);
        else
            SendMessageA(box, CB_SETCURSEL, 0, 0);
        ClickButton(dialog, IDOK);
    }));
    EXPECT_EQ((std::vector<std::string>{"0x9", "0x7"}), host_.Lines());
    EXPECT_EQ((std::vector<LCID>{9, 7}), host_.LineLcids());
    EXPECT_HR(S_FALSE, host_.Page()->IsPageDirty());
}

INSTANTIATE_TEST_SUITE_P(Track, LanguageDialogUnchanged, ::testing::ValuesIn(kUnchanged),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace qxtest
