#include "tests/kit/RecordedPageTest.h"
#include "tests/kit/HResult.h"
#include "tests/kit/ModuleUnderTest.h"
#include <string>

namespace qxtest {

void RecordedPageTest::SetUp()
{
    ASSERT_HR(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    comUp_ = true;
    const std::wstring& error = ModuleUnderTest::Instance().LoadError();
    ASSERT_TRUE(ModuleUnderTest::Instance().Loaded()) << std::string(error.begin(), error.end());
}

void RecordedPageTest::TearDown()
{
    EXPECT_EQ(0u, host_.Close()) << "the page outlived the test";
    if (control_) {
        EXPECT_EQ(0u, control_.ReleaseAndCount()) << "the page kept the control interface";
    }
    EXPECT_HR(S_OK, ModuleUnderTest::Instance().CanUnloadNow());
    if (comUp_)
        CoUninitialize();
}

void RecordedPageTest::Open(std::vector<FakeTrack> tracks, LONG defaultNumber, LONG active)
{
    control_ = RecordingControl::Create(std::move(tracks), defaultNumber, active);
    ASSERT_HR(S_OK, host_.Create());
    ASSERT_HR(S_OK, host_.Connect(static_cast<ISwitcherControl*>(control_.Get())));
    ASSERT_HR(S_OK, host_.Activate());
    ASSERT_NE(nullptr, host_.TrackList());
}

}  // namespace qxtest
