// Registration of the module in the Wine prefix through the system's regsvr32
// and the module's own entry points: the COM class keys, the filter mapper's
// entry as the mapper lists it and as it lies in the registry, registering
// twice, unregistering what is not registered; and the two entry points that
// serve objects, DllGetClassObject and DllCanUnloadNow. Every test leaves the
// module registered, as the rendering tests and the demo expect it.
// test-lock: registry
#include "tests/kit/ComRef.h"
#include "tests/kit/FilterDataRecord.h"
#include "tests/kit/HResult.h"
#include "tests/kit/MapperMatches.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/Regsvr32.h"
#include "tests/kit/RegistryValues.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/SwitcherIds.h"

#include <dshow.h>
#include <gtest/gtest.h>
#include <string>

namespace qxtest {
namespace {

// {4CC5CAE9-9E6F-436C-8948-F202A93E6EB6}
const CLSID kClsidPage = {0x4CC5CAE9, 0x9E6F, 0x436C, {0x89, 0x48, 0xF2, 0x02, 0xA9, 0x3E, 0x6E, 0xB6}};
// A class no module serves.
const CLSID kClsidUnknown = {0x5b0e6c3a, 0x1d47, 0x4e2f, {0x8a, 0x61, 0x0c, 0x93, 0x27, 0xd4, 0xb8, 0x15}};

// The path is relative to HKEY_CLASSES_ROOT. The class id is spelled out here, in kFilterInstance
// and in the CLSID value that MapperEntryInTheRegistry expects, so the three must change together.
const wchar_t kFilterKey[] = L"CLSID\\{42F851FA-08C1-4098-8EBC-CC439B44C789}";
// The same id as kClsidPage, in registry spelling.
const wchar_t kPageKey[] = L"CLSID\\{4CC5CAE9-9E6F-436C-8948-F202A93E6EB6}";
// The filter mapper's default category, "DirectShow Filters".
const wchar_t kInstances[] = L"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance";
const wchar_t kFilterInstance[] =
    L"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{42F851FA-08C1-4098-8EBC-CC439B44C789}";

// Three above MERIT_PREFERRED (0x00800000). It is compared with the merit parsed from FilterData,
// because a listing only shows that a filter reaches a threshold.
const DWORD kMerit = 0x00800003;

// Converts one wchar_t to one char, so only ASCII text comes through unchanged. Here it serves
// failure messages only, never a comparison.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// A failed read comes back as text such as "<error 2>", so a comparison with the expected string
// fails and prints the error code with it. A null name stands for the key's default value.
std::wstring String(HKEY root, const std::wstring& key, const wchar_t* name)
{
    std::wstring value;
    LONG error = ReadRegistryString(root, key, name, &value);
    return error == ERROR_SUCCESS ? value : L"<error " + std::to_wstring(error) + L">";
}

// Counts entries instead of answering yes or no, so that a duplicate shows as 2. A failed query is
// recorded as a test failure but does not stop the caller, which still gets the count of what was
// found.
int SwitchersMatching(PIN_DIRECTION direction, DWORD minimumMerit)
{
    std::vector<ListedFilter> found;
    HRESULT hr = MatchingFilters(direction, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, minimumMerit, &found);
    EXPECT_HR(S_OK, hr);
    return CountListed(found, kClsidSwitcher);
}

// Asks by category alone, with no pin direction, media type or merit, as a second view of the same
// registration.
int SwitchersInFilterCategory()
{
    std::vector<ListedFilter> found;
    HRESULT hr = CategoryFilters(CLSID_LegacyAmFilterCategory, &found);
    EXPECT_HR(S_OK, hr);
    return CountListed(found, kClsidSwitcher);
}

// SetUp does not register the module, so a test that depends on the registry first brings it into
// the state it needs. TearDown registers again whatever the test left behind.
class Registration : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_HR(S_OK, com_.Result());
        ASSERT_TRUE(Module().Loaded()) << Narrow(Module().LoadError());
    }
    void TearDown() override
    {
        EXPECT_HR(S_OK, Module().RegisterServer()) << "the module stays registered for the other tests";
        // The test body's references are gone by now, so anything but S_OK means that an object or
        // a server lock was left over.
        EXPECT_HR(S_OK, Module().CanUnloadNow());
    }

    static ModuleUnderTest& Module() { return ModuleUnderTest::Instance(); }

    // regsvr32 on the module; its exit status, which is 0 on success.
    static DWORD Regsvr32(bool unregister)
    {
        // Zero would read as success, so a regsvr32 that never started is caught by the check on
        // hr and not by the exit code.
        DWORD exitCode = 0;
        HRESULT hr = RunRegsvr32(Module().Path(), unregister, &exitCode);
        EXPECT_HR(S_OK, hr) << "regsvr32 did not run";
        return exitCode;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so COM is still there for
    // the registration in TearDown.
    ScopedCom com_;
};

TEST_F(Registration, Regsvr32WritesTheClassKeys)
{
    // Keys left by an earlier registration would let the checks below pass even if regsvr32 wrote
    // nothing.
    ASSERT_HR(S_OK, Module().UnregisterServer());
    ASSERT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kFilterKey));

    ASSERT_EQ(0u, Regsvr32(false));
    EXPECT_EQ(L"Norvane-Switcher-In-Place", String(HKEY_CLASSES_ROOT, kFilterKey, nullptr));
    const std::wstring server = std::wstring(kFilterKey) + L"\\InprocServer32";
    std::wstring path = String(HKEY_CLASSES_ROOT, server, nullptr);
    // Compared without regard to case, as Windows file names are.
    EXPECT_EQ(0, _wcsicmp(Module().Path().c_str(), path.c_str()))
        << Narrow(path) << " instead of " << Narrow(Module().Path());
    EXPECT_EQ(L"Both", String(HKEY_CLASSES_ROOT, server, L"ThreadingModel"));
}

TEST_F(Registration, MapperListsTheFilterByItsSetupName)
{
    ASSERT_EQ(0u, Regsvr32(false));
    std::vector<ListedFilter> takingPcm;
    ASSERT_HR(S_OK, MatchingFilters(PINDIR_INPUT, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, 0, &takingPcm));
    EXPECT_EQ(1, CountListed(takingPcm, kClsidSwitcher));
    // The mapper's name for the filter is not the class key's default value,
    // "Norvane-Switcher-In-Place"; the two are registered and checked separately.
    EXPECT_EQ(L"Norvane Stream Switcher", ListedName(takingPcm, kClsidSwitcher));
    // Both pins carry PCM audio.
    EXPECT_EQ(1, SwitchersMatching(PINDIR_OUTPUT, 0));
    // Listed at MERIT_NORMAL, the highest threshold at which Wine's mapper
    // lists anything (not even its DirectSound renderer, at MERIT_PREFERRED,
    // above it); the exact merit is read from the entry (MapperEntryInTheRegistry).
    EXPECT_EQ(1, SwitchersMatching(PINDIR_INPUT, MERIT_NORMAL));
}

TEST_F(Registration, MapperEntryInTheRegistry)
{
    ASSERT_EQ(0u, Regsvr32(false));
    EXPECT_EQ(L"Norvane Stream Switcher", String(HKEY_CLASSES_ROOT, kFilterInstance, L"FriendlyName"));
    EXPECT_EQ(L"{42F851FA-08C1-4098-8EBC-CC439B44C789}", String(HKEY_CLASSES_ROOT, kFilterInstance, L"CLSID"));

    std::vector<BYTE> bytes;
    ASSERT_EQ(ERROR_SUCCESS, ReadRegistryBinary(HKEY_CLASSES_ROOT, kFilterInstance, L"FilterData", &bytes));
    FilterDataRecord record;
    ASSERT_TRUE(ParseFilterData(bytes, &record)) << bytes.size() << " bytes";
    EXPECT_EQ(2u, record.version);
    EXPECT_EQ(kMerit, record.merit);
    // Must stop the test on failure, since the loop below indexes both pins.
    ASSERT_EQ(2u, record.pins.size());

    struct ExpectedPin {
        const char* label;
        DWORD flags;
    };
    // In the order of the record's pins, input first. The flags are compared as a whole, so an
    // extra one, such as REG_PINFLAG_B_RENDERER, fails as surely as a missing one.
    const ExpectedPin pins[] = {
        {"Input: many instances, not rendered, not an output", REG_PINFLAG_B_MANY},
        {"Output: an output, one instance, not rendered", REG_PINFLAG_B_OUTPUT},
    };
    for (size_t p = 0; p < 2; p++) {
        SCOPED_TRACE(pins[p].label);
        EXPECT_EQ(pins[p].flags, record.pins[p].flags);
        EXPECT_EQ(0u, record.pins[p].mediums);
        ASSERT_EQ(1u, record.pins[p].types.size());
        EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, record.pins[p].types[0].major));
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_PCM, record.pins[p].types[0].subtype));
    }
}

TEST_F(Registration, RegisteringTwiceLeavesOneEntry)
{
    ASSERT_EQ(0u, Regsvr32(false));
    ASSERT_EQ(0u, Regsvr32(false));
    // The third time through the entry point called directly, so both ways of registering are
    // shown to replace the entry and not add one.
    ASSERT_HR(S_OK, Module().RegisterServer());
    EXPECT_EQ(1, SwitchersMatching(PINDIR_INPUT, 0));
    EXPECT_EQ(1, SwitchersInFilterCategory());
    EXPECT_EQ(L"Norvane-Switcher-In-Place", String(HKEY_CLASSES_ROOT, kFilterKey, nullptr));
}

TEST_F(Registration, UnregisteringAModuleThatIsNotRegisteredSucceeds)
{
    // Twice, so that nothing of an earlier registration is left.
    ASSERT_HR(S_OK, Module().UnregisterServer());
    ASSERT_HR(S_OK, Module().UnregisterServer());
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kFilterKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kPageKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kFilterInstance));
    EXPECT_EQ(0, SwitchersMatching(PINDIR_INPUT, 0));
    EXPECT_EQ(0, SwitchersInFilterCategory());

    // Counted once the switcher's own keys are gone, so that unregistering again must leave
    // exactly these numbers.
    const int classes = CountRegistrySubkeys(HKEY_CLASSES_ROOT, L"CLSID");
    const int filters = CountRegistrySubkeys(HKEY_CLASSES_ROOT, kInstances);
    // Without at least one key in each place, the equal counts at the end would prove nothing.
    ASSERT_LT(0, classes);
    ASSERT_LT(0, filters);

    EXPECT_HR(S_OK, Module().UnregisterServer());
    EXPECT_EQ(0u, Regsvr32(true));
    EXPECT_EQ(classes, CountRegistrySubkeys(HKEY_CLASSES_ROOT, L"CLSID")) << "no other class key went";
    EXPECT_EQ(filters, CountRegistrySubkeys(HKEY_CLASSES_ROOT, kInstances)) << "no other filter entry went";
}

TEST_F(Registration, Regsvr32UnregistersWhatItRegistered)
{
    ASSERT_EQ(0u, Regsvr32(false));
    ASSERT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, kFilterKey));
    EXPECT_EQ(0u, Regsvr32(true));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kFilterKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kPageKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kFilterInstance));
    EXPECT_EQ(0, SwitchersMatching(PINDIR_INPUT, 0));
}

// ---- The entry points that serve objects ----

struct ClassObjectCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* label;
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
    const IID* objectInterface;  // what an object of the factory answers; null when there is no factory
};

const ClassObjectCase kClassObjectCases[] = {
    {"FilterFactory", &kClsidSwitcher, &IID_IClassFactory, S_OK, &IID_IBaseFilter},
    {"FilterFactoryAsIUnknown", &kClsidSwitcher, &IID_IUnknown, S_OK, &IID_IBaseFilter},
    {"PageFactory", &kClsidPage, &IID_IClassFactory, S_OK, &IID_IPropertyPage},
    {"OtherClass", &kClsidUnknown, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE, nullptr},
    {"NullClass", &CLSID_NULL, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE, nullptr},
    {"FilterAsAnotherInterface", &kClsidSwitcher, &IID_IBaseFilter, E_NOINTERFACE, nullptr},
};

class ClassObjects : public Registration, public ::testing::WithParamInterface<ClassObjectCase> {};

TEST_P(ClassObjects, DllGetClassObject)
{
    const ClassObjectCase& c = GetParam();
    // Starts out as a non-null value, so that the null expected after a refusal must have been
    // written by DllGetClassObject itself.
    void* out = reinterpret_cast<void*>(1);
    ASSERT_HR(c.expected, Module().GetClassObject(*c.clsid, *c.iid, &out));
    if (!c.objectInterface) {
        EXPECT_EQ(nullptr, out);
        return;
    }
    ASSERT_NE(nullptr, out);
    // Adopt takes over the reference that GetClassObject handed out. The cast holds for both
    // interfaces requested in the successful cases, as IClassFactory begins with IUnknown.
    ComRef<IUnknown> unknown = ComRef<IUnknown>::Adopt(static_cast<IUnknown*>(out));
    ComRef<IClassFactory> factory = unknown.As<IClassFactory>(IID_IClassFactory);
    ASSERT_TRUE(factory);
    // Leaves the factory with a single reference; otherwise its final count below could not be 0.
    unknown.Reset();
    ComRef<IUnknown> object;
    ASSERT_HR(S_OK, factory->CreateInstance(nullptr, *c.objectInterface, object.PutVoid()));
    ASSERT_TRUE(object);
    EXPECT_EQ(0u, object.ReleaseAndCount());
    EXPECT_EQ(0u, factory.ReleaseAndCount());
}

INSTANTIATE_TEST_SUITE_P(Module, ClassObjects, ::testing::ValuesIn(kClassObjectCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Gives an empty reference when the call fails, so callers assert the result before using it.
ComRef<IClassFactory> Factory(REFCLSID clsid)
{
    ComRef<IClassFactory> factory;
    EXPECT_HR(S_OK, ModuleUnderTest::Instance().GetClassObject(clsid, IID_IClassFactory, factory.PutVoid()));
    return factory;
}

TEST_F(Registration, CanUnloadNowWhileNothingLivesAndTheServerIsNotLocked)
{
    ASSERT_HR(S_OK, Module().CanUnloadNow());

    ComRef<IBaseFilter> filter = Module().CreateSwitcher();
    ASSERT_TRUE(filter);
    EXPECT_HR(S_FALSE, Module().CanUnloadNow()) << "a filter lives";
    EXPECT_EQ(0u, filter.ReleaseAndCount());
    EXPECT_HR(S_OK, Module().CanUnloadNow()) << "the filter went";

    ComRef<IClassFactory> pages = Factory(kClsidPage);
    ASSERT_TRUE(pages);
    ComRef<IUnknown> page;
    ASSERT_HR(S_OK, pages->CreateInstance(nullptr, IID_IUnknown, page.PutVoid()));
    // With the factory gone, only the page can be what keeps the module loaded.
    pages.Reset();
    EXPECT_HR(S_FALSE, Module().CanUnloadNow()) << "a page lives";
    EXPECT_EQ(0u, page.ReleaseAndCount());
    EXPECT_HR(S_OK, Module().CanUnloadNow()) << "the page went";

    ComRef<IClassFactory> locker = Factory(kClsidSwitcher);
    ASSERT_TRUE(locker);
    ASSERT_HR(S_OK, locker->LockServer(TRUE));
    // The lock has to outlive the factory it was set through, so it must be counted for the module
    // and not for the factory object.
    EXPECT_EQ(0u, locker.ReleaseAndCount());
    EXPECT_HR(S_FALSE, Module().CanUnloadNow()) << "the server is locked";
    // A second factory of the same class undoes the lock. Left in place, it would make the check
    // in TearDown fail.
    ComRef<IClassFactory> unlocker = Factory(kClsidSwitcher);
    ASSERT_TRUE(unlocker);
    ASSERT_HR(S_OK, unlocker->LockServer(FALSE));
    EXPECT_EQ(0u, unlocker.ReleaseAndCount());
    EXPECT_HR(S_OK, Module().CanUnloadNow()) << "the lock went";
}

}  // namespace
}  // namespace qxtest
