// The private control interface as in-process code uses it: switching through
// the filter's own stream selection, track names and LCIDs, the default track,
// the changed-data flag that the save question reads, the source path and tags.
#include "include/ISwitcherControl.h"
#include "tests/kit/CatalogueFixture.h"
#include "tests/kit/SavePromptWatch.h"
#include "tests/kit/SubtitleStandIn.h"
#include "tests/kit/SwitcherFixture.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace qxtest {
namespace {

// Drives the switcher through ISwitcherControl inside a graph. The Control fixture takes the
// interface from the filter, connects up to three tracks of differing formats, and streams the
// graph once where a case needs switches accepted. The changed-data flag is not read directly: a
// prompt watch counts the save questions raised when the filter is removed from its graph, and a
// table of setters and getters is run against that count. A second fixture, with three published
// tags in its graph, checks that the tag getters in the control interface answer as those of
// IAMMediaContent do.
class Control : public SwitcherTest {
protected:
    void SetUp() override
    {
        SwitcherTest::SetUp();
        // A failed ASSERT inside the base SetUp returns from that function only, so without this
        // check the lines below would go on with a switcher_ that may not exist.
        if (HasFatalFailure())
            return;
        // If the watch were not in place its count would stay at 0, and the cases that expect no
        // question would pass without having tested anything.
        ASSERT_TRUE(prompts_.Installed());
        control_ = switcher_.As<ISwitcherControl>(kIidSwitcherControl);
        ASSERT_TRUE(control_);
    }
    void TearDown() override
    {
        // This reference keeps the switcher alive, so it goes before the base fixture takes the
        // rest apart.
        control_.Reset();
        SwitcherTest::TearDown();
    }

    // Tracks of different layouts from one test source, with a sink on the output.
    void BuildTracks(int count, const TestSourceOptions& options = {})
    {
        // The count must be from 1 to 3, as it is used unchecked to find the end of this array.
        const CMediaType types[] = {PcmType(44100, 2, 16), PcmType(48000, 1, 16), PcmType(22050, 2, 8)};
        std::vector<CMediaType> pins(types, types + count);
        source_ = AddSource(pins, options);
        ASSERT_TRUE(source_);
        ASSERT_HR(S_OK, AddSwitcherToGraph());
        // Inputs are filled in the order of the source's pins, so source pin i becomes track i.
        for (int i = 0; i < count; i++)
            ASSERT_HR(S_OK, ConnectToFreeInput(source_, i));
        TestSink* sink = AddSink();
        ASSERT_TRUE(sink);
        ASSERT_HR(S_OK, ConnectOutput(sink));
    }
    void RunAfterStreamingOnce()
    {
        // One pause and stop makes the graph stream once. Until then SelectTrack and NextTrack
        // answer E_INVALIDARG, so a case that switches on a graph that was only connected would be
        // refused.
        ASSERT_HR(S_OK, Graph().Pause());
        ASSERT_HR(S_OK, Graph().Stop());
        ASSERT_HR(S_OK, Graph().Run());
    }
    std::string NameOf(LONG index)
    {
        // Starts empty, so that a call that writes nothing gives an empty name and not stray
        // memory.
        char name[TEXT_BYTES] = "";
        EXPECT_HR(S_OK, control_->GetTrackName(index, name));
        return name;
    }
    LCID LcidOf(LONG index)
    {
        // A marker value: if the getter leaves it alone, the comparison in the caller fails
        // visibly.
        LCID lcid = 0xDEAD;
        EXPECT_HR(S_OK, control_->GetTrackLCID(index, &lcid));
        return lcid;
    }
    // Takes the switcher out of the graph, as a player closing the file does,
    // and counts the save questions that asks.
    int QuestionsOnLeaving()
    {
        // Only the difference is returned, so questions from earlier in the case are not counted.
        // The switcher is out of the graph afterwards, which makes this the last step of a case.
        int before = prompts_.Count();
        EXPECT_HR(S_OK, Graph().Builder()->RemoveFilter(switcher_.Get()));
        return prompts_.Count() - before;
    }

    // GetTrackName is given no buffer size, so each buffer handed to it must have room for this
    // many bytes.
    static const int TEXT_BYTES = 260;
    SavePromptWatch prompts_;  // outlives TearDown, where the graph lets the switcher go
    ComRef<ISwitcherControl> control_;
    TestSource* source_ = nullptr;
};

TEST_F(Control, NextTrackMovesOnAndWrapsAfterTheLastTrack)
{
    BuildTracks(3);
    RunAfterStreamingOnce();
    ASSERT_HR(S_OK, control_->SelectTrack(2));
    EXPECT_EQ(2, control_->GetActiveTrack());
    // From track 2, the last of three, the first step already wraps to 0; the fourth wraps again,
    // which shows that the wrap is not a one-time effect.
    const LONG expected[] = {0, 1, 2, 0};
    for (LONG next : expected) {
        EXPECT_HR(S_OK, control_->NextTrack());
        EXPECT_EQ(next, control_->GetActiveTrack());
    }
}

TEST_F(Control, NextTrackWrapsBeforeTheSubtitleStreams)
{
    BuildTracks(2);
    ComRef<SubtitleStandIn> subtitles = SubtitleStandIn::Create(3);
    ASSERT_TRUE(subtitles);
    ASSERT_HR(S_OK, Graph().Add(subtitles.Get(), kSubtitleFilterName));
    RunAfterStreamingOnce();

    // Track 1 is the last audio track here, so the next step must go to 0 and not on to an entry
    // that stands for a subtitle stream.
    ASSERT_HR(S_OK, control_->SelectTrack(1));
    EXPECT_HR(S_OK, control_->NextTrack());
    EXPECT_EQ(0, control_->GetActiveTrack());
    for (const SubtitleCall& call : subtitles->Calls())
        EXPECT_NE(SubtitleCall::Enable, call.kind) << "a subtitle stream was enabled";

    // Removal drops the graph's reference. The count of 0 below then shows that the switcher held
    // none of its own on the subtitle filter.
    ASSERT_HR(S_OK, Graph().Builder()->RemoveFilter(subtitles.Get()));
    EXPECT_EQ(0u, subtitles.ReleaseAndCount());
}

TEST_F(Control, WithTheMuteInputActiveTheActiveTrackIsTheCountAndNextTrackStartsOver)
{
    BuildTracks(3);
    RunAfterStreamingOnce();
    ASSERT_HR(S_OK, control_->SelectTrack(3));  // the entry past the tracks: the mute input
    EXPECT_EQ(3, control_->GetActiveTrack());
    EXPECT_HR(S_OK, control_->NextTrack());
    EXPECT_EQ(0, control_->GetActiveTrack());
}

TEST_F(Control, SwitchingBeforeTheGraphHasStreamedIsRefused)
{
    BuildTracks(2);
    // Track 1 exists and is connected, so the refusal comes only from the graph never having
    // streamed. The active track stays at 0.
    EXPECT_HR(E_INVALIDARG, control_->NextTrack());
    EXPECT_HR(E_INVALIDARG, control_->SelectTrack(1));
    EXPECT_EQ(0, control_->GetActiveTrack());
}

TEST_F(Control, NamesAndLcidsAreReadAndSetOnTheTrackInputs)
{
    BuildTracks(2);
    // Default names count from 1 while indexes count from 0.
    EXPECT_EQ("Audio Track 1", NameOf(0));
    EXPECT_EQ("Audio Track 2", NameOf(1));
    LCID before = LcidOf(0);

    ASSERT_HR(S_OK, control_->SetTrackName(0, "Deutsch"));
    EXPECT_EQ("Deutsch", NameOf(0));
    EXPECT_EQ(before, LcidOf(0)) << "a new name leaves the language alone";
    // A track's name is also its pin's identifier: after the rename QueryId, the pin's name and
    // FindPin must all give the new text, or a lookup by the name shown would miss the pin.
    ComRef<IPin> first = SwitcherPin(0);
    EXPECT_EQ(L"Deutsch", PinId(first.Get()));
    EXPECT_EQ(L"Deutsch", PinName(first.Get()));
    EXPECT_EQ(first.Get(), FindPinById(switcher_.Get(), L"Deutsch").Get());

    ASSERT_HR(S_OK, control_->SetTrackLCID(1, 0x040C));
    EXPECT_EQ(0x040Cu, LcidOf(1));
    EXPECT_EQ("Audio Track 2", NameOf(1)) << "a new language leaves the name alone";
    // 0 is stored as given: no language is looked up for it here.
    ASSERT_HR(S_OK, control_->SetTrackLCID(1, 0));
    EXPECT_EQ(0u, LcidOf(1));
}

TEST_F(Control, IndexesOutsideTheTracksAreRefusedAndTheCallersOutputIsLeftAlone)
{
    BuildTracks(2);
    // Two tracks: indexes 0 and 1. Index 2 is the free input, which is no track.
    const LONG outside[] = {-2, -1, 2, 3, 1000, LONG_MIN, LONG_MAX};
    // The two extreme values would expose a range check that adds to the index before comparing it
    // and so overflows.
    for (LONG index : outside) {
        SCOPED_TRACE(index);
        char name[TEXT_BYTES];
        std::memset(name, 'Q', sizeof name);
        // S_FALSE passes SUCCEEDED, so a caller has to compare with S_OK to learn that nothing was
        // written.
        EXPECT_HR(S_FALSE, control_->GetTrackName(index, name));
        EXPECT_EQ('Q', name[0]);
        // Checking the last byte as well catches a getter that clears the whole buffer before it
        // looks at the index.
        EXPECT_EQ('Q', name[TEXT_BYTES - 1]);
        LCID lcid = 0x1234;
        EXPECT_HR(S_FALSE, control_->GetTrackLCID(index, &lcid));
        EXPECT_EQ(0x1234u, lcid);
        EXPECT_HR(S_FALSE, control_->SetTrackName(index, "Italiano"));
        EXPECT_HR(S_FALSE, control_->SetTrackLCID(index, 0x40C));
    }
    // Enumeration gives the first input, the output, then the later inputs. With two tracks
    // connected, position 3 is therefore the third input, the free one, whose default name carries
    // the number 3.
    EXPECT_EQ(qxtest::TrackName(3), PinName(SwitcherPin(3).Get())) << "the free input kept its name";
    EXPECT_EQ(0, QuestionsOnLeaving()) << "nothing was changed";
}

TEST_F(Control, SetTrackNameWithANullOrOverlongTextLeavesTheInputWithAValidName)
{
    BuildTracks(1);
    // A null text is refused before anything changes: both the name and the pin identifier stay as
    // they were.
    EXPECT_HR(E_POINTER, control_->SetTrackName(0, nullptr));
    EXPECT_EQ("Audio Track 1", NameOf(0));
    EXPECT_EQ(L"Audio Track 1", PinId(SwitcherPin(0).Get()));

    const std::string overlong(300, 'a');
    // Too long a text is cut, not refused: of 300 characters 259 are kept, which with the closing
    // zero fill the 260 bytes a reader offers.
    EXPECT_HR(S_OK, control_->SetTrackName(0, overlong.c_str()));
    // The caller's buffer holds 260 bytes: nothing is written past them.
    char buffer[TEXT_BYTES + 40];
    // The 40 bytes past the first 260 keep their Z unless GetTrackName writes too far.
    std::memset(buffer, 'Z', sizeof buffer);
    ASSERT_HR(S_OK, control_->GetTrackName(0, buffer));
    EXPECT_EQ(std::string(259, 'a'), std::string(buffer));
    for (size_t i = TEXT_BYTES; i < sizeof buffer; i++)
        ASSERT_EQ('Z', buffer[i]) << "byte " << i;
    EXPECT_EQ(std::wstring(259, L'a'), PinId(SwitcherPin(0).Get()));
}

TEST_F(Control, NullOutputsGetTheirStatedResults)
{
    BuildTracks(1);
    EXPECT_HR(E_POINTER, control_->GetTrackName(0, nullptr));
    EXPECT_HR(E_POINTER, control_->GetTrackLCID(0, nullptr));
    // Null outputs are not treated alike: this getter accepts one with S_OK, and the file name
    // getter below reports not found where the others report E_POINTER.
    EXPECT_HR(S_OK, control_->GetDefaultTrack(nullptr));
    EXPECT_HR(VFW_E_NOT_FOUND, control_->GetSourceFileName(nullptr));
    BSTR value = nullptr;
    EXPECT_HR(E_POINTER, control_->GetSourceProperty(nullptr, &value));
    EXPECT_EQ(nullptr, value);
}

TEST_F(Control, TheDefaultTrackIsStoredAsGiven)
{
    BuildTracks(2);
    struct Step {
        LONG set;
        LONG get;
    };
    // 0 stays stored; a negative number lets the default be decided afresh,
    // here the first track, as no tag, setting or language names one.
    const Step steps[] = {{2, 2}, {7, 7}, {0, 0}, {-5, 1}};
    // Track 7 does not exist with two tracks, yet 7 is read back, so no range is applied on
    // storing. Setting -5 reads back as 1, because default track numbers count from 1 and 0 is a
    // stored value of its own.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.set);
        EXPECT_HR(S_OK, control_->SetDefaultTrack(s.set));
        // None of the steps expects -99, so an output left unwritten cannot pass.
        LONG number = -99;
        EXPECT_HR(S_OK, control_->GetDefaultTrack(&number));
        EXPECT_EQ(s.get, number);
    }
    EXPECT_EQ(0, control_->GetActiveTrack()) << "storing a default switches nothing";
}

// What sets the changed-data flag, seen as the save question when the
// filter leaves its graph.
struct ChangeCase {
    const char* name;
    // Run on a graph with two tracks, so indexes 0 and 1 are valid and -1 and 2 are outside.
    std::function<HRESULT(ISwitcherControl*)> change;
    HRESULT result;
    // True means exactly one question on leaving the graph, false means none.
    bool asks;
};

// Setting a name equal to the present one still counts as a change, since the setter does not
// compare. Refused setters and plain reads must leave the flag alone, or users would be asked to
// save nothing.
const ChangeCase kChanges[] = {
    {"SetTrackName", [](ISwitcherControl* c) { return c->SetTrackName(1, "Italiano"); }, S_OK, true},
    {"SetTrackNameToItsOwnName", [](ISwitcherControl* c) { return c->SetTrackName(0, "Audio Track 1"); }, S_OK,
     true},
    {"SetTrackLCID", [](ISwitcherControl* c) { return c->SetTrackLCID(0, 0x410); }, S_OK, true},
    {"SetDefaultTrack", [](ISwitcherControl* c) { return c->SetDefaultTrack(1); }, S_OK, true},
    {"SetTrackNameOutside", [](ISwitcherControl* c) { return c->SetTrackName(2, "Italiano"); }, S_FALSE, false},
    {"SetTrackLCIDOutside", [](ISwitcherControl* c) { return c->SetTrackLCID(-1, 0x410); }, S_FALSE, false},
    {"Getters", [](ISwitcherControl* c) {
         char name[260];
         LCID lcid;
         LONG number;
         c->GetTrackName(0, name);
         c->GetTrackLCID(0, &lcid);
         c->GetActiveTrack();
         // Only this last result is compared with the table; the reads before it are there for
         // their effect on the flag.
         return c->GetDefaultTrack(&number);
     }, S_OK, false},
};

// Joins the Control fixture to the table, so each row gets a new filter whose flag no earlier row
// has touched.
class ChangedData : public Control, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedData, AsksOnLeavingTheGraphExactlyWhenTrackDataWereSet)
{
    const ChangeCase& c = GetParam();
    BuildTracks(2);
    // The change has to come first: the question is asked while the filter is being removed.
    EXPECT_HR(c.result, c.change(control_.Get()));
    EXPECT_EQ(c.asks ? 1 : 0, QuestionsOnLeaving());
}

// The name column becomes part of the test's name, so its entries must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Control, ChangedData, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Control, SourceFileNameIsNotFoundBeforeDiscoveryAndThenTheFiltersOwnString)
{
    // A recognisable pointer, to show that a not-found answer does not even set the output to
    // null.
    LPCWSTR path = L"untouched";
    EXPECT_HR(VFW_E_NOT_FOUND, control_->GetSourceFileName(&path));
    EXPECT_STREQ(L"untouched", path);

    TestSourceOptions options;
    options.fileName = L"C:\\Media\\Two Tracks.avi";
    BuildTracks(1, options);
    ASSERT_HR(S_OK, control_->GetSourceFileName(&path));
    EXPECT_EQ(options.fileName, std::wstring(path));
    LPCWSTR again = nullptr;
    ASSERT_HR(S_OK, control_->GetSourceFileName(&again));
    // Equal pointers mean that the filter owns the string: the caller must neither free it nor
    // write to it.
    EXPECT_EQ(path, again) << "the same string every time, not a copy";
}

TEST_F(Control, SourcePropertyOfAMissingTagIsNotFoundAndTheStringUntouched)
{
    TestSourceOptions options;
    options.fileName = L"C:\\Media\\No Tags.avi";
    BuildTracks(1, options);
    // A writable array and not a literal, because GetSourceProperty can write into its name
    // argument, as it does when no string output is given.
    WCHAR name[TEXT_BYTES] = L"INFO/IART";
    // An address that is only compared, never read or freed. It shows that a missing tag leaves
    // the output exactly as it was.
    BSTR value = reinterpret_cast<BSTR>(static_cast<INT_PTR>(1));
    EXPECT_HR(VFW_E_NOT_FOUND, control_->GetSourceProperty(name, &value));
    EXPECT_EQ(reinterpret_cast<BSTR>(static_cast<INT_PTR>(1)), value);
}

// The thirteen getters in the control interface's slots, against the same
// getters of IAMMediaContent, on a file whose tags a publisher in the graph
// hands over.
struct GetterPair {
    const char* name;
    // The calling convention is part of the pointer's type and has to match the interface
    // declaration.
    HRESULT (STDMETHODCALLTYPE ISwitcherControl::*control)(BSTR*);
    HRESULT (STDMETHODCALLTYPE IAMMediaContent::*content)(BSTR*);
};

// Each row pairs the getters of one name. If a filled slot of the control interface were swapped
// with another, the text or the result would differ from the IAMMediaContent side.
const GetterPair kGetters[] = {
    {"AuthorName", &ISwitcherControl::get_AuthorName, &IAMMediaContent::get_AuthorName},
    {"Title", &ISwitcherControl::get_Title, &IAMMediaContent::get_Title},
    {"Rating", &ISwitcherControl::get_Rating, &IAMMediaContent::get_Rating},
    {"Description", &ISwitcherControl::get_Description, &IAMMediaContent::get_Description},
    {"Copyright", &ISwitcherControl::get_Copyright, &IAMMediaContent::get_Copyright},
    {"BaseURL", &ISwitcherControl::get_BaseURL, &IAMMediaContent::get_BaseURL},
    {"LogoURL", &ISwitcherControl::get_LogoURL, &IAMMediaContent::get_LogoURL},
    {"LogoIconURL", &ISwitcherControl::get_LogoIconURL, &IAMMediaContent::get_LogoIconURL},
    {"WatermarkURL", &ISwitcherControl::get_WatermarkURL, &IAMMediaContent::get_WatermarkURL},
    {"MoreInfoURL", &ISwitcherControl::get_MoreInfoURL, &IAMMediaContent::get_MoreInfoURL},
    {"MoreInfoBannerImage", &ISwitcherControl::get_MoreInfoBannerImage, &IAMMediaContent::get_MoreInfoBannerImage},
    {"MoreInfoBannerURL", &ISwitcherControl::get_MoreInfoBannerURL, &IAMMediaContent::get_MoreInfoBannerURL},
    {"MoreInfoText", &ISwitcherControl::get_MoreInfoText, &IAMMediaContent::get_MoreInfoText},
};

// A graph with one tagged file for the getter cases. The file source and the tag publisher are set
// up before the switcher is added.
class ControlTags : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterBagClass();
        ByteFileSourceOptions file;
        file.fileName = L"C:\\Media\\Tagged.avi";
        // The language given here, 0x409, is what a later case reads back through INFO/IAS1.
        file.bytes = MovieBytes(false, 0, {0x409});
        AddFileSource(file);
        // Three tags are published, which is why exactly three of the getters find a value.
        AddPublisher({TextTag(L"INFO/IART", L"Norvane"), TextTag(L"INFO/INAM", L"QXSwitch demo"),
                      TextTag(L"INFO/IMIT", L"More to read")});
        AddSwitcherAndQueryPins();
    }
};

TEST_F(ControlTags, MediaContentGettersInTheControlInterfaceAnswerExactlyAsIAMMediaContent)
{
    ComRef<ISwitcherControl> control = Control();
    IAMMediaContent* content = Content();
    ASSERT_TRUE(control && content);
    int found = 0;
    for (const GetterPair& g : kGetters) {
        SCOPED_TRACE(g.name);
        BSTR viaControl = reinterpret_cast<BSTR>(static_cast<INT_PTR>(1));
        BSTR viaContent = reinterpret_cast<BSTR>(static_cast<INT_PTR>(1));
        HRESULT controlHr = (control.Get()->*g.control)(&viaControl);
        HRESULT contentHr = (content->*g.content)(&viaContent);
        EXPECT_HR(contentHr, controlHr);
        if (contentHr == S_OK && controlHr == S_OK) {
            found++;
            EXPECT_STREQ(viaContent, viaControl);
            // Both strings are freed below, so a shared one would be freed twice.
            EXPECT_NE(viaContent, viaControl) << "each call hands out a string of its own";
            SysFreeString(viaControl);
            SysFreeString(viaContent);
        } else {
            // Not found: the caller's string is left as it was, either way.
            EXPECT_EQ(reinterpret_cast<BSTR>(static_cast<INT_PTR>(1)), viaControl);
            EXPECT_EQ(reinterpret_cast<BSTR>(static_cast<INT_PTR>(1)), viaContent);
        }
        // A null output is refused for every getter, including those whose tag is missing.
        EXPECT_HR(E_POINTER, (control.Get()->*g.control)(nullptr));
    }
    // Without this count the loop would also pass if both interfaces found nothing at all.
    EXPECT_EQ(3, found);
}

TEST_F(ControlTags, SourcePropertyWithoutAStringCopiesTheValueOverTheName)
{
    ComRef<ISwitcherControl> control = Control();
    ASSERT_TRUE(control);
    // The buffer is both input and output, so it must have room for the value and not just the
    // name: here 9 characters are replaced by 13.
    WCHAR buffer[260] = L"INFO/INAM";
    EXPECT_HR(S_OK, control->GetSourceProperty(buffer, nullptr));
    EXPECT_STREQ(L"QXSwitch demo", buffer);
    // The stream header's language is a tag too.
    std::wstring language;
    EXPECT_HR(S_OK, SourceProperty(L"INFO/IAS1", &language));
    EXPECT_EQ(L"0x409", language);
}

}  // namespace
}  // namespace qxtest
