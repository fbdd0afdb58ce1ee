// IAMMediaContent: the thirteen getters pass on the source file's INFO tags,
// and the IDispatch half answers from the DirectShow type library.
#include "tests/kit/CatalogueFixture.h"
#include <control.h>

namespace qxtest {
namespace {

using Getter = HRESULT (STDMETHODCALLTYPE IAMMediaContent::*)(BSTR*);

// One row drives a whole loop pass: the tag is published through the source, the getter is called
// through Content(), and the label names the row when a check fails.
struct GetterCase {
    const char* label;
    Getter getter;
    const wchar_t* tag;
};

const GetterCase kGetters[] = {
    {"AuthorName", &IAMMediaContent::get_AuthorName, L"INFO/IART"},
    {"Title", &IAMMediaContent::get_Title, L"INFO/INAM"},
    {"Rating", &IAMMediaContent::get_Rating, L"INFO/IRTD"},
    {"Description", &IAMMediaContent::get_Description, L"INFO/ICMT"},
    {"Copyright", &IAMMediaContent::get_Copyright, L"INFO/ICOP"},
    {"BaseURL", &IAMMediaContent::get_BaseURL, L"INFO/IBSU"},
    {"LogoURL", &IAMMediaContent::get_LogoURL, L"INFO/ILGU"},
    {"LogoIconURL", &IAMMediaContent::get_LogoIconURL, L"INFO/ILIU"},
    {"WatermarkURL", &IAMMediaContent::get_WatermarkURL, L"INFO/IWMU"},
    {"MoreInfoURL", &IAMMediaContent::get_MoreInfoURL, L"INFO/IMIU"},
    {"MoreInfoBannerImage", &IAMMediaContent::get_MoreInfoBannerImage, L"INFO/IMBI"},
    {"MoreInfoBannerURL", &IAMMediaContent::get_MoreInfoBannerURL, L"INFO/IMBU"},
    {"MoreInfoText", &IAMMediaContent::get_MoreInfoText, L"INFO/IMIT"},
};

// A BSTR slot that starts out holding a marker, so that a test sees whether
// a getter wrote to it.
class BstrSlot {
public:
    // Both members hold the same BSTR at first. m_value copies m_marker, so m_marker must stay
    // declared before it.
    BstrSlot() : m_marker(SysAllocString(L"marker")), m_value(m_marker) {}
    ~BstrSlot()
    {
        // An untouched slot has one string under two names, and freeing both would free it twice.
        // A slot set to null is fine, since SysFreeString accepts null.
        if (m_value != m_marker)
            SysFreeString(m_value);
        SysFreeString(m_marker);
    }
    // A copy would free the same marker a second time.
    BstrSlot(const BstrSlot&) = delete;
    BstrSlot& operator=(const BstrSlot&) = delete;

    // Hands out the raw slot without freeing what it holds, so each slot serves one getter call; a
    // second write would leak the first value.
    BSTR* Put() { return &m_value; }
    // Compares pointers, not text: a getter that stored null, or a new string reading "marker",
    // counts as having written.
    bool Untouched() const { return m_value == m_marker; }
    // Takes the length from the BSTR itself, so characters after an embedded null would show up in
    // a comparison too.
    std::wstring Text() const { return m_value ? std::wstring(m_value, SysStringLen(m_value)) : L"<null>"; }

private:
    BSTR m_marker;
    BSTR m_value;
};

class MediaContent : public CatalogueTest {
protected:
    // A file source and a publisher of the given tags, then the switcher.
    void LoadTags(std::vector<PublishedTag> tags)
    {
        RegisterBagClass();
        ByteFileSourceOptions file;
        file.fileName = L"C:\\Movies\\content.avi";
        file.bytes = MovieBytes(false, 0, {0x409});
        AddFileSource(file);
        AddPublisher(std::move(tags));
        AddSwitcherAndQueryPins();
    }
};

// Every getter finds its own tag, with the whole value, and nothing else.
TEST_F(MediaContent, EachGetterReadsItsTag)
{
    std::vector<PublishedTag> tags;
    // Each value carries its own tag, so a getter that reads another row's tag fails on the text:
    // get_Title must give "value of INFO/INAM", not "value of INFO/IART".
    for (const GetterCase& c : kGetters)
        tags.push_back(TextTag(c.tag, std::wstring(L"value of ") + c.tag));
    LoadTags(tags);

    for (const GetterCase& c : kGetters) {
        // A fresh slot for each getter, so the previous row's text can't satisfy this row's check.
        BstrSlot value;
        EXPECT_HR(S_OK, (Content()->*c.getter)(value.Put())) << c.label;
        EXPECT_EQ(std::wstring(L"value of ") + c.tag, value.Text()) << c.label;
    }
}

TEST_F(MediaContent, TitleAndAuthorFoundRatingNotFound)
{
    // Two tags exist and INFO/IRTD doesn't, so the rating's answer comes from a search among other
    // records, not from an empty list.
    LoadTags({TextTag(L"INFO/INAM", L"A Title"), TextTag(L"INFO/IART", L"An Author")});

    BstrSlot title, author, rating;
    EXPECT_HR(S_OK, Content()->get_Title(title.Put()));
    EXPECT_EQ(L"A Title", title.Text());
    EXPECT_HR(S_OK, Content()->get_AuthorName(author.Put()));
    EXPECT_EQ(L"An Author", author.Text());
    EXPECT_HR(VFW_E_NOT_FOUND, Content()->get_Rating(rating.Put()));
    // A getter that finds nothing must leave the caller's pointer as it was, not set it to null.
    EXPECT_TRUE(rating.Untouched());
}

TEST_F(MediaContent, FirstOfTwoRecordsWins)
{
    LoadTags({TextTag(L"INFO/INAM", L"First"), TextTag(L"INFO/INAM", L"Second")});
    BstrSlot title;
    EXPECT_HR(S_OK, Content()->get_Title(title.Put()));
    EXPECT_EQ(L"First", title.Text());
}

TEST_F(MediaContent, OtherLetterCaseIsNotFound)
{
    // The first tag differs from INFO/INAM in the case of every letter, the second only in its
    // last three; neither may match.
    LoadTags({TextTag(L"info/inam", L"lower"), TextTag(L"INFO/Inam", L"mixed")});
    BstrSlot title;
    EXPECT_HR(VFW_E_NOT_FOUND, Content()->get_Title(title.Put()));
    EXPECT_TRUE(title.Untouched());
}

TEST_F(MediaContent, NullPointerEvenWhenTheTagExists)
{
    std::vector<PublishedTag> tags;
    // With every tag present, a getter can't answer VFW_E_NOT_FOUND, so E_POINTER must come from
    // the pointer check.
    for (const GetterCase& c : kGetters)
        tags.push_back(TextTag(c.tag, L"present"));
    LoadTags(tags);
    for (const GetterCase& c : kGetters)
        EXPECT_HR(E_POINTER, (Content()->*c.getter)(nullptr)) << c.label;
}

TEST_F(MediaContent, NothingBeforeASourceIsFound)
{
    for (const GetterCase& c : kGetters) {
        BstrSlot value;
        EXPECT_HR(VFW_E_NOT_FOUND, (Content()->*c.getter)(value.Put())) << c.label;
        EXPECT_TRUE(value.Untouched()) << c.label;
    }
}

// Shared by all the reader threads. The content pointer is borrowed, without a reference of its
// own, and failures is raised only by interlocked increments.
struct TitleReaders {
    IAMMediaContent* content;
    volatile LONG failures;
};

DWORD WINAPI ReadTitles(void* parameter)
{
    TitleReaders* work = static_cast<TitleReaders*>(parameter);
    // COM is initialised per thread. The interface pointer arrives unmarshalled, so the getters
    // run directly on this thread.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (int i = 0; i < 2000; ++i) {
        BSTR value = nullptr;
        // The text is compared only after S_OK, so a failed call counts once and its null value
        // never reaches lstrcmpW.
        if (work->content->get_Title(&value) != S_OK || lstrcmpW(value, L"Shared") != 0)
            InterlockedIncrement(&work->failures);
        SysFreeString(value);
    }
    CoUninitialize();
    return 0;
}

// The getters may come on any thread while others read the same tags.
TEST_F(MediaContent, GettersOnSeveralThreads)
{
    LoadTags({TextTag(L"INFO/INAM", L"Shared"), TextTag(L"INFO/ICOP", L"Shared too")});
    TitleReaders work = {Content(), 0};
    HANDLE threads[4];
    for (HANDLE& thread : threads)
        thread = CreateThread(nullptr, 0, ReadTitles, &work, 0, nullptr);
    for (HANDLE thread : threads) {
        ASSERT_NE(nullptr, thread);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 60000));
        CloseHandle(thread);
    }
    // Four threads of 2000 reads make 8000 calls, and a single wrong answer fails the test.
    EXPECT_EQ(0, work.failures);
}

// ---- IDispatch ----

// What the DirectShow type library of this system says about the interface:
// the dispatch half can only pass that on.
HRESULT LibraryDescribesMediaContent()
{
    ComRef<ITypeLib> library;
    HRESULT hr = LoadRegTypeLib(LIBID_QuartzTypeLib, 1, 0, LOCALE_USER_DEFAULT, library.Put());
    // A library missing from the registry may still be found by its file name. The second answer
    // replaces the first, so callers see the error of the last attempt.
    if (FAILED(hr))
        hr = LoadTypeLib(L"control.tlb", library.Put());
    if (FAILED(hr))
        return hr;
    ComRef<ITypeInfo> info;
    // A library that loads may still lack the interface, so the lookup's own result is the answer.
    return library->GetTypeInfoOfGuid(IID_IAMMediaContent, info.Put());
}

TEST_F(MediaContent, TypeInfoCountIsOne)
{
    // Starts at a value other than one, so a method that returns S_OK without writing is caught.
    UINT count = 7;
    EXPECT_HR(S_OK, Content()->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    EXPECT_HR(E_POINTER, Content()->GetTypeInfoCount(nullptr));
}

TEST_F(MediaContent, OnlyTypeInfoZeroExists)
{
    // A non-null marker that is never dereferenced: unlike the getters, GetTypeInfo must clear its
    // output when it fails.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_HR(TYPE_E_ELEMENTNOTFOUND, Content()->GetTypeInfo(1, 0, &info));
    EXPECT_EQ(nullptr, info);
    EXPECT_HR(E_POINTER, Content()->GetTypeInfo(0, 0, nullptr));
}

TEST_F(MediaContent, InvokeRefusesAnInterfaceOtherThanNull)
{
    DISPPARAMS none = {};
    VARIANT result;
    VariantInit(&result);
    // The interface argument of Invoke is reserved and must be IID_NULL; even the interface's own
    // IID is refused, and the result stays empty.
    EXPECT_HR(DISP_E_UNKNOWNINTERFACE,
              Content()->Invoke(1, IID_IAMMediaContent, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
    EXPECT_EQ(VT_EMPTY, V_VT(&result));
}

// The type description comes from the system's type library: found there, it
// describes the interface and calls by name reach the getters; missing there,
// every dispatch method reports the library's answer.
TEST_F(MediaContent, DispatchFollowsTheTypeLibrary)
{
    LoadTags({TextTag(L"INFO/INAM", L"By name")});
    // Asked at run time, so the test holds on systems with and without the library; the same
    // HRESULT must then come back from each dispatch method.
    const HRESULT library = LibraryDescribesMediaContent();
    SCOPED_TRACE(::testing::Message() << "type library answer " << HrText(library));

    ComRef<ITypeInfo> info;
    HRESULT hr = Content()->GetTypeInfo(0, 0, info.Put());
    EXPECT_HR(library, hr);
    EXPECT_EQ(SUCCEEDED(library), static_cast<bool>(info));

    // LPOLESTR points to writable characters, so the name is an array rather than a literal.
    OLECHAR title[] = L"Title";
    LPOLESTR names[] = {title};
    DISPID id = 12345;
    hr = Content()->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(library)) {
        EXPECT_HR(library, hr);
        DISPPARAMS none = {};
        VARIANT result;
        VariantInit(&result);
        EXPECT_HR(library, Content()->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
        // The rest needs a type description, and info is null here.
        return;
    }
    ASSERT_HR(S_OK, hr);
    TYPEATTR* attributes = nullptr;
    ASSERT_HR(S_OK, info->GetTypeAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(IID_IAMMediaContent, attributes->guid));
    info->ReleaseTypeAttr(attributes);

    DISPPARAMS none = {};
    VARIANT result;
    VariantInit(&result);
    // The id found for "Title" goes straight into Invoke, so the text below proves the whole path
    // from name to id to getter to the INFO/INAM tag.
    ASSERT_HR(S_OK, Content()->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
    // Stops here on another type, because V_BSTR would then read the wrong member of the union.
    ASSERT_EQ(VT_BSTR, V_VT(&result));
    EXPECT_STREQ(L"By name", V_BSTR(&result));
    VariantClear(&result);
}

TEST_F(MediaContent, GetIDsOfNamesChecksItsPointers)
{
    DISPID id = 0;
    OLECHAR title[] = L"Title";
    LPOLESTR names[] = {title};
    // Each call has one null pointer and is otherwise valid. E_POINTER is expected with or without
    // the type library, so the pointer check can't depend on it.
    EXPECT_HR(E_POINTER, Content()->GetIDsOfNames(IID_NULL, nullptr, 1, 0, &id));
    EXPECT_HR(E_POINTER, Content()->GetIDsOfNames(IID_NULL, names, 1, 0, nullptr));
}

}  // namespace
}  // namespace qxtest
