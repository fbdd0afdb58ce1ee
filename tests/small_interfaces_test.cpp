// The filter's small interfaces: its property-page list, the no-op interface,
// the class identifier through IPersist, and the persistence interface that
// it does not hand out.
#include "tests/kit/SwitcherFixture.h"
#include "include/ISwitcherNoOp.h"
#include <ocidl.h>
#include <strmif.h>

namespace qxtest {
namespace {

// {4CC5CAE9-9E6F-436C-8948-F202A93E6EB6}
const CLSID kClsidPropertyPage = {0x4CC5CAE9, 0x9E6F, 0x436C, {0x89, 0x48, 0xF2, 0x02, 0xA9, 0x3E, 0x6E, 0xB6}};

using SmallInterfacesTest = SwitcherTest;

TEST_F(SmallInterfacesTest, GetPagesNamesThePropertyPage)
{
    ComRef<ISpecifyPropertyPages> specify = switcher_.As<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
    ASSERT_TRUE(specify);
    CAUUID pages = {};
    // The count starts at a wrong value, so the check for 1 below passes only if GetPages wrote
    // it.
    pages.cElems = 99;
    ASSERT_HR(S_OK, specify->GetPages(&pages));
    ASSERT_EQ(1u, pages.cElems);
    // A fatal check, because the next line reads the first element through this pointer.
    ASSERT_NE(nullptr, pages.pElems);
    EXPECT_TRUE(IsEqualGUID(kClsidPropertyPage, pages.pElems[0]));
    // The page array is the caller's to free with the COM task allocator, so each successful
    // GetPages here is paired with one CoTaskMemFree.
    CoTaskMemFree(pages.pElems);

    // A second call hands out a block of its own.
    CAUUID again = {};
    ASSERT_HR(S_OK, specify->GetPages(&again));
    EXPECT_TRUE(IsEqualGUID(kClsidPropertyPage, again.pElems[0]));
    CoTaskMemFree(again.pElems);

    EXPECT_HR(E_POINTER, specify->GetPages(nullptr));
}

TEST_F(SmallInterfacesTest, IgnoreAcceptsAnyArguments)
{
    EXPECT_TRUE(IsEqualGUID(kIidSwitcherNoOp, IID_ISwitcherNoOp));   // the published header's identifier
    ComRef<ISwitcherNoOp> noOp = switcher_.As<ISwitcherNoOp>(kIidSwitcherNoOp);
    ASSERT_TRUE(noOp);
    // The rows cover all zeros, five distinct values, and the extremes around the sign bit; each
    // must give the same S_OK.
    const DWORD values[][5] = {
        {0, 0, 0, 0, 0},
        {1, 2, 3, 4, 5},
        {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0xDEADBEEFu, 0},
    };
    for (const auto& v : values)
        EXPECT_HR(S_OK, noOp->Ignore(v[0], v[1], v[2], v[3], v[4]));
}

TEST_F(SmallInterfacesTest, NoOpInterfaceIsTheFiltersOwn)
{
    // Taken before the query, so that the one reference QueryInterface adds can be told apart from
    // those already held.
    ULONG before = RefCount(switcher_.Get());
    void* raw = nullptr;
    ASSERT_HR(S_OK, switcher_->QueryInterface(kIidSwitcherNoOp, &raw));
    ASSERT_NE(nullptr, raw);
    // Adopt takes over the reference QueryInterface returned instead of adding another, hence
    // exactly before + 1 below.
    ComRef<ISwitcherNoOp> noOp = ComRef<ISwitcherNoOp>::Adopt(static_cast<ISwitcherNoOp*>(raw));
    EXPECT_EQ(before + 1, RefCount(switcher_.Get()));

    // Its IUnknown half is the filter's: same identity, same count.
    ComRef<IUnknown> fromNoOp = ComRef<IUnknown>::Share(noOp.Get()).As<IUnknown>(IID_IUnknown);
    ComRef<IUnknown> fromFilter = switcher_.As<IUnknown>(IID_IUnknown);
    EXPECT_EQ(fromFilter.Get(), fromNoOp.Get());
    // The way back from the small interface must reach the very pointer the test started from.
    ComRef<IBaseFilter> back = ComRef<IUnknown>::Share(noOp.Get()).As<IBaseFilter>(IID_IBaseFilter);
    EXPECT_EQ(switcher_.Get(), back.Get());
}

TEST_F(SmallInterfacesTest, SmallInterfacesShareTheFiltersReferenceCount)
{
    ComRef<ISpecifyPropertyPages> specify = switcher_.As<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
    ComRef<IPropertyBag> bag = switcher_.As<IPropertyBag>(IID_IPropertyBag);
    ASSERT_TRUE(specify && bag);
    // Read once both references above are held, so they are part of the baseline. One AddRef
    // through each interface must then show as count + 2 on the filter; a counter kept per
    // interface would leave it at count.
    ULONG count = RefCount(switcher_.Get());
    specify->AddRef();
    bag->AddRef();
    EXPECT_EQ(count + 2, RefCount(switcher_.Get()));
    // These undo only the two explicit AddRefs; the ComRefs still hold their own references.
    specify->Release();
    bag->Release();
    EXPECT_EQ(count, RefCount(switcher_.Get()));
}

TEST_F(SmallInterfacesTest, ClassIdentifierThroughIPersist)
{
    ComRef<IPersist> persist = switcher_.As<IPersist>(IID_IPersist);
    ASSERT_TRUE(persist);
    CLSID clsid = {};
    ASSERT_HR(S_OK, persist->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualGUID(kClsidSwitcher, clsid));
    EXPECT_HR(E_POINTER, persist->GetClassID(nullptr));
}

TEST_F(SmallInterfacesTest, PersistenceInterfacesAreNotHandedOut)
{
    // All three derive from IPersist, which the filter does hand out, so a caller has to be
    // refused each by its own identifier.
    const IID* refused[] = {&IID_IPersistMediaPropertyBag, &IID_IPersistPropertyBag, &IID_IPersistStream};
    for (const IID* iid : refused) {
        // Starts non-null, so the null check below proves that the failed query cleared the
        // pointer, as COM requires.
        void* raw = reinterpret_cast<void*>(1);
        EXPECT_HR(E_NOINTERFACE, switcher_->QueryInterface(*iid, &raw));
        EXPECT_EQ(nullptr, raw);
    }
}

}  // namespace
}  // namespace qxtest
