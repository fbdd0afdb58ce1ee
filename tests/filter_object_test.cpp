// The switcher as an object: the interfaces it answers and refuses, its
// identity, its class, and the pins a new filter reports and finds.
#include "tests/kit/SourceSettings.h"
#include "tests/kit/SwitcherFixture.h"

#include <ocidl.h>
#include <qnetwork.h>

namespace qxtest {
namespace {

// Checks the switcher as a COM object, each case on a filter of its own from the switcher fixture.
// One table says which interfaces QueryInterface hands out or refuses, and each one handed out
// must lead back to the same identity. Another table gives FindPin's answer for a set of names as
// a position in the enumeration, where a new filter has its first input at 0 and its output at 1.
// Plain cases cover the class, null pointers and the stability of the pins, and the last connects
// two tracks to see which of two pins with one name is found.
struct InterfaceCase {
    const char* name;
    const IID* iid;
    HRESULT expected;
    // Set for interfaces that come with a later part of the filter: their
    // absence skips the case instead of failing it.
    const char* comesWith = nullptr;
};

// GoogleTest finds this function through the argument's namespace and prints the row's name in
// place of the bytes of the struct.
void PrintTo(const InterfaceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Shared by the rows that may be skipped. A row without such a text has to pass as it stands.
const char kSmallInterfaces[] = "the icon streams and the filter's small interfaces";

// The switcher's own table first, in its order, then what the base filter
// adds, then what neither hands out.
const InterfaceCase kInterfaces[] = {
    {"ISwitcherControl", &kIidSwitcherControl, S_OK},
    {"IAMStreamSelect", &IID_IAMStreamSelect, S_OK},
    {"ISpecifyPropertyPages", &IID_ISpecifyPropertyPages, S_OK, kSmallInterfaces},
    {"IAMMediaContent", &IID_IAMMediaContent, S_OK},
    {"IPropertyBag", &IID_IPropertyBag, S_OK, kSmallInterfaces},
    {"ISwitcherNoOp", &kIidSwitcherNoOp, S_OK, kSmallInterfaces},
    {"IBaseFilter", &IID_IBaseFilter, S_OK},
    {"IMediaFilter", &IID_IMediaFilter, S_OK},
    {"IPersist", &IID_IPersist, S_OK},
    {"IAMovieSetup", &IID_IAMovieSetup, S_OK},
    {"IUnknown", &IID_IUnknown, S_OK},
    {"IMediaSeeking", &IID_IMediaSeeking, E_NOINTERFACE},
    {"IMediaPosition", &IID_IMediaPosition, E_NOINTERFACE},
    {"IPersistPropertyBag", &IID_IPersistPropertyBag, E_NOINTERFACE},
    {"IPersistStream", &IID_IPersistStream, E_NOINTERFACE},
    {"IDispatch", &IID_IDispatch, E_NOINTERFACE},
    {"IPin", &IID_IPin, E_NOINTERFACE},
    {"IMemInputPin", &IID_IMemInputPin, E_NOINTERFACE},
    {"IQualityControl", &IID_IQualityControl, E_NOINTERFACE},
    {"IReferenceClock", &IID_IReferenceClock, E_NOINTERFACE},
    {"IAMFilterMiscFlags", &IID_IAMFilterMiscFlags, E_NOINTERFACE},
    {"IFileSourceFilter", &IID_IFileSourceFilter, E_NOINTERFACE},
};

class FilterInterfaces : public SwitcherTest, public ::testing::WithParamInterface<InterfaceCase> {};

TEST_P(FilterInterfaces, AnswerAsTheTableSays)
{
    const InterfaceCase& c = GetParam();
    // Starts as a non-null marker, so that the null expected after a refusal can only have been
    // written by QueryInterface.
    void* raw = reinterpret_cast<void*>(1);
    HRESULT hr = switcher_->QueryInterface(*c.iid, &raw);
    // Takes over the reference that QueryInterface added, so it is released on each way out, the
    // skip and a failed ASSERT included. After a failure there is nothing to own and the holder
    // stays empty.
    ComRef<IUnknown> got = ComRef<IUnknown>::Adopt(SUCCEEDED(hr) ? static_cast<IUnknown*>(raw) : nullptr);
    // Only E_NOINTERFACE leads to a skip; another error still fails the row. Once the interface is
    // there the row is checked in full, with no change to the table.
    if (c.comesWith && hr == E_NOINTERFACE)
        GTEST_SKIP() << c.name << " is not built yet: it comes with " << c.comesWith;
    EXPECT_HR(c.expected, hr);
    if (c.expected == S_OK) {
        ASSERT_TRUE(got);
        // Every interface leads back to the one identity of the filter.
        ComRef<IUnknown> identity = switcher_.As<IUnknown>(IID_IUnknown);
        // COM compares objects by their IUnknown pointer, so asking any interface for IUnknown has
        // to give the same address each time.
        EXPECT_EQ(identity.Get(), got.As<IUnknown>(IID_IUnknown).Get());
        // And back to the filter itself.
        EXPECT_EQ(static_cast<IUnknown*>(switcher_.Get()), got.As<IBaseFilter>(IID_IBaseFilter).Get());
    } else {
        // A refused query must clear the output, as callers may test the pointer and not the
        // result.
        EXPECT_EQ(nullptr, raw);
    }
}

// Row names end up in the test names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Switcher, FilterInterfaces, ::testing::ValuesIn(kInterfaces),
                         [](const auto& info) { return std::string(info.param.name); });

using FilterObject = SwitcherTest;

TEST_F(FilterObject, NullOutPointerIsRefusedBeforeAnythingElse)
{
    // The list mixes interfaces the filter has with IMediaSeeking, which it refuses. E_POINTER for
    // that one too shows that the pointer is checked before the identifier.
    const IID* iids[] = {&IID_IBaseFilter, &IID_IUnknown, &kIidSwitcherControl, &IID_IMediaSeeking};
    for (const IID* iid : iids)
        EXPECT_HR(E_POINTER, switcher_->QueryInterface(*iid, nullptr));
}

TEST_F(FilterObject, PersistGivesTheBaseFilterInterface)
{
    ComRef<IPersist> persist = switcher_.As<IPersist>(IID_IPersist);
    ComRef<IMediaFilter> mediaFilter = switcher_.As<IMediaFilter>(IID_IMediaFilter);
    ASSERT_TRUE(persist);
    // IPersist and IMediaFilter are bases of IBaseFilter, so one pointer can serve all three. Both
    // sides are compared as void* so that no conversion between the types hides a different
    // address.
    EXPECT_EQ(static_cast<void*>(switcher_.Get()), static_cast<void*>(persist.Get()));
    EXPECT_EQ(static_cast<void*>(switcher_.Get()), static_cast<void*>(mediaFilter.Get()));
}

TEST_F(FilterObject, ReportsTheFilterClass)
{
    // Starts as the null GUID, so a call that returns S_OK without writing the class would fail
    // the comparison.
    CLSID clsid = GUID_NULL;
    EXPECT_HR(S_OK, switcher_->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualGUID(kClsidSwitcher, clsid));
    EXPECT_HR(E_POINTER, switcher_->GetClassID(nullptr));
}

TEST_F(FilterObject, MovieSetupLeavesRegistrationToTheModule)
{
    ComRef<IAMovieSetup> setup = switcher_.As<IAMovieSetup>(IID_IAMovieSetup);
    ASSERT_TRUE(setup);
    // S_FALSE is a success code, so a caller that tests with SUCCEEDED carries on although these
    // calls registered nothing.
    EXPECT_HR(S_FALSE, setup->Register());
    EXPECT_HR(S_FALSE, setup->Unregister());
}

TEST_F(FilterObject, NewFilterHasTheFirstInputAndTheOutput)
{
    std::vector<ComRef<IPin>> pins = EnumeratePins(switcher_.Get());
    // Stops the case if the count is wrong, as the lines below index both entries.
    ASSERT_EQ(2u, pins.size());
    EXPECT_EQ(PINDIR_INPUT, PinDirection(pins[0].Get()));
    EXPECT_EQ(L"Audio Track 1", PinId(pins[0].Get()));
    EXPECT_EQ(L"Audio Track 1", PinName(pins[0].Get()));
    EXPECT_EQ(PINDIR_OUTPUT, PinDirection(pins[1].Get()));
    EXPECT_EQ(L"Output", PinId(pins[1].Get()));
    EXPECT_EQ(L"Output", PinName(pins[1].Get()));
    for (const ComRef<IPin>& pin : pins)
        EXPECT_TRUE(BelongsTo(pin.Get(), switcher_.Get()));
    // Asking again creates nothing more.
    EXPECT_EQ(2, SwitcherPinCount());
}

TEST_F(FilterObject, PinsAreTheSameObjectsAtEveryQuery)
{
    ComRef<IPin> first = SwitcherPin(0);
    ComRef<IPin> again = SwitcherPin(0);
    // Both references are held at the time of the comparison, so equal addresses cannot come from
    // a new pin placed where a released one was.
    EXPECT_EQ(first.Get(), again.Get());
    EXPECT_EQ(Output().Get(), SwitcherPin(1).Get());
}

TEST_F(FilterObject, PinQueriesCheckTheirPointers)
{
    ComRef<IPin> input = SwitcherPin(0);
    ComRef<IPin> output = Output();
    ASSERT_TRUE(input && output);
    EXPECT_HR(E_POINTER, input->QueryId(nullptr));
    EXPECT_HR(E_POINTER, output->QueryId(nullptr));
    EXPECT_HR(E_POINTER, input->QueryPinInfo(nullptr));
    EXPECT_HR(E_POINTER, input->QueryDirection(nullptr));
    // The name given is that of an existing pin, so the null output is the only reason for the
    // refusal.
    EXPECT_HR(E_POINTER, switcher_->FindPin(L"Output", nullptr));
    EXPECT_HR(E_POINTER, switcher_->EnumPins(nullptr));
}

struct FindPinCase {
    const char* label;
    const wchar_t* id;
    int expectedIndex;  // enumeration position, -1 for none
};

// Prints the label, since identifiers such as the empty one or the one with a trailing blank would
// be hard to tell apart in a failure message.
void PrintTo(const FindPinCase& c, std::ostream* os)
{
    *os << c.label;
}

// Identifiers are pin names, compared whole and case-sensitively; the
// transform filter's fixed identifiers mean nothing here.
const FindPinCase kFindPinCases[] = {
    {"Output", L"Output", 1},
    {"FirstTrack", L"Audio Track 1", 0},
    {"LowerCaseOutput", L"output", -1},
    {"LowerCaseTrack", L"audio track 1", -1},
    {"TrackNotCreated", L"Audio Track 2", -1},
    {"NamePrefix", L"Audio Track", -1},
    {"TrailingBlank", L"Output ", -1},
    {"TransformIn", L"In", -1},
    {"TransformOut", L"Out", -1},
    {"RegisteredPinName", L"Input", -1},
    {"Empty", L"", -1},
};

class FindPin : public SwitcherTest, public ::testing::WithParamInterface<FindPinCase> {};

TEST_P(FindPin, FindsByExactName)
{
    const FindPinCase& c = GetParam();
    // A marker again: FindPin has to replace it with null when no pin has the name, which the
    // not-found branch checks.
    IPin* found = reinterpret_cast<IPin*>(1);
    HRESULT hr = switcher_->FindPin(c.id, &found);
    ComRef<IPin> pin = ComRef<IPin>::Adopt(SUCCEEDED(hr) ? found : nullptr);
    if (c.expectedIndex < 0) {
        EXPECT_HR(VFW_E_NOT_FOUND, hr);
        EXPECT_EQ(nullptr, found);
    } else {
        EXPECT_HR(S_OK, hr);
        // Compares with the pin found by enumeration, so both ways of reaching a pin must give the
        // same object.
        EXPECT_EQ(SwitcherPin(c.expectedIndex).Get(), pin.Get());
    }
}

// Labels name the tests because the identifiers themselves hold blanks, or nothing, and could not
// be used in a test name.
INSTANTIATE_TEST_SUITE_P(Switcher, FindPin, ::testing::ValuesIn(kFindPinCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Tracks 2 and 3 get the same name from the settings file: FindPin answers
// with the one of the lower pin index.
TEST_F(FilterObject, SharedNameFindsTheLowerPinIndex)
{
    SourceSettings settings;
    ASSERT_TRUE(settings.Set("Audio_1", "Main"));
    ASSERT_TRUE(settings.Set("Audio_2", "Commentary"));
    ASSERT_TRUE(settings.Set("Audio_3", "Commentary"));
    TestSourceOptions options;
    // The source reports the media path that belongs to the settings file, which is how the
    // switcher comes to the names set above.
    options.fileName = settings.MediaPath();
    TestSource* source = AddSource({PcmType(44100, 2, 16), PcmType(44100, 2, 16)}, options);
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    // The first input shows whether names from the file are applied at all. If not, the two later
    // pins would not share a name and the case would have nothing to test.
    if (PinId(SwitcherPin(0).Get()) != L"Main")
        GTEST_SKIP() << "track names from the settings file are not in place yet";

    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 1));
    std::vector<ComRef<IPin>> pins = EnumeratePins(switcher_.Get());
    // Two connected tracks give four pins: the first input, the output, the second input and a new
    // free input. Positions 2 and 3 are therefore tracks 2 and 3, which carry the shared name.
    ASSERT_EQ(4u, pins.size());
    EXPECT_EQ(L"Commentary", PinId(pins[2].Get()));
    EXPECT_EQ(L"Commentary", PinId(pins[3].Get()));

    ComRef<IPin> found = FindPinById(switcher_.Get(), L"Commentary");
    // Position 2 comes before 3, so the match is track 2; the free input with the same name cannot
    // be reached through FindPin.
    EXPECT_EQ(pins[2].Get(), found.Get());
}

}  // namespace
}  // namespace qxtest
