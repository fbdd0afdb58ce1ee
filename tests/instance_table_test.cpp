// The process-wide table of live switchers and the module's two exports,
// GetInstanceList and GetInstance, called as other code in the process calls
// them: found by name with GetProcAddress.
#include "include/ISwitcherControl.h"
#include "Unknown.h"
#include "tests/kit/HResult.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/SwitcherIds.h"
#include "tests/kit/TestGraph.h"
#include "tests/kit/TestSource.h"
#include "tests/kit/MediaTypes.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qxtest {
namespace {

const int kTableSize = 1024;

// A switcher, and, when it is given a file, the graph in which it has found
// that file's source.
struct Switcher {
    ComRef<IBaseFilter> filter;
    ComRef<ISwitcherControl> control;
    TestGraph graph;
    ComRef<TestSource> source;
};

class InstanceTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_HR(S_OK, com_.Result());
        module_ = &ModuleUnderTest::Instance();
        ASSERT_TRUE(module_->Loaded());
        HMODULE handle = GetModuleHandleW(module_->Path().c_str());
        ASSERT_TRUE(handle);
        list_ = reinterpret_cast<PFN_GetInstanceList>(
            reinterpret_cast<void*>(GetProcAddress(handle, "GetInstanceList")));
        find_ = reinterpret_cast<PFN_GetInstance>(reinterpret_cast<void*>(GetProcAddress(handle, "GetInstance")));
        ASSERT_TRUE(list_) << "GetInstanceList is not exported by that name";
        ASSERT_TRUE(find_) << "GetInstance is not exported by that name";
        ASSERT_EQ(0u, Listed().size()) << "the table is not empty at the start";
    }
    void TearDown() override
    {
        switchers_.clear();
        if (list_)
            EXPECT_EQ(0u, Listed().size()) << "destroyed filters are still listed";
        EXPECT_EQ(0, CUnknown::ActiveObjects()) << "test filters still alive";
        if (module_)
            EXPECT_HR(S_OK, module_->CanUnloadNow());
    }

    // A new switcher; with a file, in a graph with a file source for it, and
    // with its pins asked for, which is when it looks for its source.
    Switcher* Create(const std::wstring& file = {})
    {
        auto s = std::make_unique<Switcher>();
        HRESULT hr = E_FAIL;
        s->filter = module_->CreateSwitcher(&hr);
        EXPECT_HR(S_OK, hr);
        if (!s->filter)
            return nullptr;
        s->control = s->filter.As<ISwitcherControl>(kIidSwitcherControl);
        if (!file.empty()) {
            TestSourceOptions options;
            options.fileName = file;
            s->source = TestSource::Create({PcmType(44100, 2, 16)}, options);
            EXPECT_HR(S_OK, s->graph.Create());
            EXPECT_HR(S_OK, s->graph.Add(s->source.Get(), L"Source"));
            EXPECT_HR(S_OK, s->graph.Add(s->filter.Get(), L"Switcher"));
            EXPECT_EQ(2, PinCount(s->filter.Get()));
        }
        switchers_.push_back(std::move(s));
        return switchers_.back().get();
    }
    // Releases everything a switcher holds; the filter's last reference must be ours.
    void Destroy(Switcher* s)
    {
        for (size_t i = 0; i < switchers_.size(); i++) {
            if (switchers_[i].get() != s)
                continue;
            s->control.Reset();
            s->graph.Release();
            s->source.Reset();
            EXPECT_EQ(0u, s->filter.ReleaseAndCount()) << "the table holds a reference";
            switchers_.erase(switchers_.begin() + static_cast<long>(i));
            return;
        }
        ADD_FAILURE() << "not one of this test's switchers";
    }
    // The table's non-null entries, by index.
    std::vector<std::pair<int, ISwitcherControl*>> Listed()
    {
        std::vector<std::pair<int, ISwitcherControl*>> listed;
        ISwitcherControl** table = list_();
        for (int i = 0; i < kTableSize; i++) {
            if (table[i])
                listed.emplace_back(i, table[i]);
        }
        return listed;
    }
    ISwitcherControl* Entry(int index) { return list_()[index]; }

    ScopedCom com_;
    ModuleUnderTest* module_ = nullptr;
    PFN_GetInstanceList list_ = nullptr;
    PFN_GetInstance find_ = nullptr;
    std::vector<std::unique_ptr<Switcher>> switchers_;
};

TEST_F(InstanceTable, ANewFilterTakesTheLowestFreeEntryAndIsFoundByItsFile)
{
    Switcher* p = Create(L"C:\\Media\\P.avi");
    Switcher* q = Create(L"C:\\Media\\Q.avi");
    Switcher* r = Create(L"C:\\Media\\R.avi");
    ASSERT_TRUE(p && q && r);
    EXPECT_EQ(p->control.Get(), Entry(0));
    EXPECT_EQ(q->control.Get(), Entry(1));
    EXPECT_EQ(r->control.Get(), Entry(2));
    EXPECT_EQ(3u, Listed().size());

    Destroy(q);
    EXPECT_EQ(nullptr, Entry(1));
    EXPECT_EQ(nullptr, find_(L"C:\\Media\\Q.avi"));
    Switcher* s = Create(L"C:\\Media\\S.avi");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->control.Get(), Entry(1));

    EXPECT_EQ(p->control.Get(), find_(L"C:\\Media\\P.avi"));
    EXPECT_EQ(r->control.Get(), find_(L"C:\\Media\\R.avi"));
    EXPECT_EQ(s->control.Get(), find_(L"C:\\Media\\S.avi"));
}

TEST_F(InstanceTable, TwoFiltersOfOneFileGiveTheLowerEntry)
{
    const wchar_t* file = L"C:\\Media\\Shared.avi";
    Switcher* first = Create(file);
    Switcher* second = Create(file);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->control.Get(), find_(file));
    Destroy(first);
    EXPECT_EQ(second->control.Get(), find_(file));
}

TEST_F(InstanceTable, OnlyTheFileOfADiscoveredSourceFindsAFilter)
{
    Switcher* found = Create(L"C:\\Media\\Exact.avi");
    Switcher* searching = Create();  // in no graph: it has no source to find
    ASSERT_TRUE(found && searching);
    EXPECT_EQ(2u, Listed().size());
    // No such file: spelling and full form alone decide.
    const wchar_t* hits[] = {L"C:\\Media\\Exact.avi", L"c:\\media\\exact.avi", L"C:\\MEDIA\\EXACT.AVI",
                             L"C:/Media/Exact.avi", L"C:\\Media\\Other\\..\\Exact.avi"};
    for (const wchar_t* hit : hits)
        EXPECT_EQ(found->control.Get(), find_(hit)) << Utf8(hit);
    const wchar_t* misses[] = {L"C:\\Media\\Exact.av", L"C:\\Media\\Exact.avix", L"C:\\Media\\Exact",
                               L"D:\\Media\\Exact.avi", L"C:\\Exact.avi", L""};
    for (const wchar_t* miss : misses)
        EXPECT_EQ(nullptr, find_(miss)) << Utf8(miss);
    EXPECT_EQ(nullptr, find_(nullptr));
}

// A file that is there, under the spellings a player may use for it: the
// case its user typed, the lower case of Wine's MCI driver, the short 8.3 form.
TEST_F(InstanceTable, AFileIsFoundHoweverItIsSpelt)
{
    ScratchFolder folder(L"QXSwitch instance lookup");
    ASSERT_TRUE(folder.Made());
    const std::wstring film = folder.PathOf(L"A Film With A Long Name.avi");
    const std::wstring neighbour = folder.PathOf(L"A Film With A Long Name.avi.bak");
    const std::wstring twin = folder.PathOf(L"A Film With A Long Name 2.avi");
    for (const std::wstring& path : {film, neighbour, twin})
        ASSERT_TRUE(WriteFileBytes(path, {'R', 'I', 'F', 'F'})) << Utf8(path);

    wchar_t shortForm[MAX_PATH] = {};
    DWORD shortChars = GetShortPathNameW(film.c_str(), shortForm, MAX_PATH);
    ASSERT_GT(shortChars, 0u);
    ASSERT_LT(shortChars, static_cast<DWORD>(MAX_PATH));
    // Wine makes short names up for long ones, as Windows' file systems store them.
    ASSERT_NE(Utf8(film), Utf8(shortForm)) << "no short form to try";

    std::wstring lower = film, upper = film, slashes = film;
    CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
    CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    for (wchar_t& c : slashes)
        c = c == L'\\' ? L'/' : c;

    // Each row: the path the file source holds, and the one a caller asks with.
    struct Case {
        std::wstring held, asked;
        bool found;
    };
    const Case cases[] = {
        {film, film, true},
        {lower, film, true},  // the MCI route
        {film, upper, true},
        {film, shortForm, true},
        {shortForm, film, true},
        {lower, shortForm, true},
        {film, slashes, true},
        {film, neighbour, false},
        {neighbour, film, false},
        {film, twin, false},
        {shortForm, twin, false},
    };
    for (const Case& c : cases) {
        Switcher* s = Create(c.held);
        ASSERT_TRUE(s);
        EXPECT_EQ(c.found ? s->control.Get() : nullptr, find_(c.asked.c_str()))
            << "held " << Utf8(c.held) << ", asked " << Utf8(c.asked);
        Destroy(s);
    }

    // A name relative to the current directory is that directory's file.
    Switcher* s = Create(film);
    ASSERT_TRUE(s);
    wchar_t previous[MAX_PATH] = L"";
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
    ISwitcherControl* relative = find_(L"a film with a long name.avi");
    ISwitcherControl* relativeOther = find_(L"A Film With A Long Name 2.avi");
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(s->control.Get(), relative);
    EXPECT_EQ(nullptr, relativeOther);
}

TEST_F(InstanceTable, TheFilterPastTheLastEntryWorksUnlistedUntilAnEntryIsFree)
{
    for (int i = 0; i < kTableSize; i++)
        ASSERT_TRUE(Create()) << "filter " << i;
    Switcher* unlisted = Create();
    ASSERT_TRUE(unlisted);

    std::vector<std::pair<int, ISwitcherControl*>> listed = Listed();
    ASSERT_EQ(static_cast<size_t>(kTableSize), listed.size());
    std::set<ISwitcherControl*> distinct;
    for (const auto& entry : listed) {
        distinct.insert(entry.second);
        EXPECT_NE(unlisted->control.Get(), entry.second);
    }
    EXPECT_EQ(static_cast<size_t>(kTableSize), distinct.size());
    EXPECT_EQ(2, PinCount(unlisted->filter.Get())) << "an unlisted filter works as any other";

    // Its end leaves the table alone.
    Destroy(unlisted);
    EXPECT_EQ(static_cast<size_t>(kTableSize), Listed().size());

    ISwitcherControl* freed = Entry(500);
    for (const auto& s : switchers_) {
        if (s->control.Get() == freed) {
            Destroy(s.get());
            break;
        }
    }
    ASSERT_EQ(nullptr, Entry(500));
    Switcher* next = Create();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->control.Get(), Entry(500));
}

}  // namespace
}  // namespace qxtest
