// The kit's CBaseDispatch against the system's DirectShow type library:
// descriptions looked up by interface, the first one kept.
#include "BaseDispatch.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/HResult.h"
#include "tests/kit/ScopedCom.h"
#include <control.h>
#include <gtest/gtest.h>
#include <qnetwork.h>

namespace qxtest {
namespace {

class BaseDispatch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_HR(S_OK, com_.Result()); }

    static GUID Described(ITypeInfo* info)
    {
        TYPEATTR* attributes = nullptr;
        if (!info || FAILED(info->GetTypeAttr(&attributes)))
            return GUID_NULL;
        GUID guid = attributes->guid;
        info->ReleaseTypeAttr(attributes);
        return guid;
    }

    ScopedCom com_;
};

TEST_F(BaseDispatch, OneTypeInfo)
{
    CBaseDispatch dispatch;
    UINT count = 0;
    EXPECT_HR(S_OK, dispatch.GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    EXPECT_HR(E_POINTER, dispatch.GetTypeInfoCount(nullptr));
}

TEST_F(BaseDispatch, IndexAndPointerChecked)
{
    CBaseDispatch dispatch;
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_HR(TYPE_E_ELEMENTNOTFOUND, dispatch.GetTypeInfo(IID_IMediaControl, 1, 0, &info));
    EXPECT_EQ(nullptr, info);
    EXPECT_HR(E_POINTER, dispatch.GetTypeInfo(IID_IMediaControl, 0, 0, nullptr));
}

// IMediaControl is in every DirectShow type library: its description is
// found, kept, and handed out again with a reference of its own.
TEST_F(BaseDispatch, DescriptionFoundAndKept)
{
    CBaseDispatch dispatch;
    ComRef<ITypeInfo> first, second;
    ASSERT_HR(S_OK, dispatch.GetTypeInfo(IID_IMediaControl, 0, 0, first.Put()));
    EXPECT_TRUE(IsEqualGUID(IID_IMediaControl, Described(first.Get())));
    ASSERT_HR(S_OK, dispatch.GetTypeInfo(IID_IMediaControl, 0, 0, second.Put()));
    EXPECT_EQ(first.Get(), second.Get());

    // Another interface's description is handed out, the first one stays kept.
    ComRef<ITypeInfo> audio, again;
    ASSERT_HR(S_OK, dispatch.GetTypeInfo(IID_IBasicAudio, 0, 0, audio.Put()));
    EXPECT_TRUE(IsEqualGUID(IID_IBasicAudio, Described(audio.Get())));
    ASSERT_HR(S_OK, dispatch.GetTypeInfo(IID_IMediaControl, 0, 0, again.Put()));
    EXPECT_EQ(first.Get(), again.Get());
}

TEST_F(BaseDispatch, NamesThroughTheDescription)
{
    CBaseDispatch dispatch;
    OLECHAR run[] = L"Run";
    LPOLESTR names[] = {run};
    DISPID id = DISPID_UNKNOWN;
    ASSERT_HR(S_OK, dispatch.GetIDsOfNames(IID_IMediaControl, names, 1, 0, &id));
    ComRef<ITypeInfo> info;
    ASSERT_HR(S_OK, dispatch.GetTypeInfo(IID_IMediaControl, 0, 0, info.Put()));
    DISPID direct = DISPID_UNKNOWN;
    ASSERT_HR(S_OK, info->GetIDsOfNames(names, 1, &direct));
    EXPECT_EQ(direct, id);

    OLECHAR nonsense[] = L"NoSuchMember";
    LPOLESTR unknown[] = {nonsense};
    EXPECT_HR(DISP_E_UNKNOWNNAME, dispatch.GetIDsOfNames(IID_IMediaControl, unknown, 1, 0, &id));
    EXPECT_HR(E_POINTER, dispatch.GetIDsOfNames(IID_IMediaControl, nullptr, 1, 0, &id));
    EXPECT_HR(E_POINTER, dispatch.GetIDsOfNames(IID_IMediaControl, names, 1, 0, nullptr));
}

// An interface the library does not describe: the library's own answer, from
// both methods, and nothing kept.
TEST_F(BaseDispatch, InterfaceTheLibraryLacks)
{
    ComRef<ITypeLib> library;
    ASSERT_HR(S_OK, LoadRegTypeLib(LIBID_QuartzTypeLib, 1, 0, 0, library.Put()));
    ComRef<ITypeInfo> direct;
    const GUID lacking = {0x1b5c3a9e, 0x0f2d, 0x4e71, {0x9c, 0x3a, 0x55, 0x10, 0x2e, 0x7f, 0x48, 0x6d}};
    const HRESULT answer = library->GetTypeInfoOfGuid(lacking, direct.Put());
    ASSERT_TRUE(FAILED(answer));

    CBaseDispatch dispatch;
    ComRef<ITypeInfo> info;
    EXPECT_HR(answer, dispatch.GetTypeInfo(lacking, 0, 0, info.Put()));
    EXPECT_FALSE(info);
    OLECHAR run[] = L"Run";
    LPOLESTR names[] = {run};
    DISPID id = 0;
    EXPECT_HR(answer, dispatch.GetIDsOfNames(lacking, names, 1, 0, &id));
    // Nothing was kept in its place: a described interface is still found.
    ASSERT_HR(S_OK, dispatch.GetTypeInfo(IID_IMediaControl, 0, 0, info.Put()));
    EXPECT_TRUE(IsEqualGUID(IID_IMediaControl, Described(info.Get())));
}

}  // namespace
}  // namespace qxtest
