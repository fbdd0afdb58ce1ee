// The module the tests load checks its lock order: a call that takes the
// switch lock under the filter lock ends the process and names the lock and
// the line. A renderer that asks the switcher for its title while the
// switcher's output connects to it makes the call (the output connects under
// the filter lock).
#include "tests/kit/MediaTypes.h"
#include "tests/kit/ModuleCopy.h"
#include "tests/kit/SwitcherFixture.h"
#include "CritSec.h"
#include <qnetwork.h>
#include <gtest/gtest.h>

namespace qxtest {
namespace {

using LockOrderDeathTest = SwitcherTest;

TEST_F(LockOrderDeathTest, TheSwitchLockTakenUnderTheFilterLockEndsTheProgram)
{
    if (!ModuleChecksLocks())
        GTEST_SKIP() << "the module under test is built without its lock checks";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    ASSERT_EQ(S_OK, AddSwitcherToGraph());
    TestSource* source = AddSource({PcmType(44100, 2, 16)});
    ASSERT_EQ(S_OK, ConnectToFreeInput(source, 0));
    IBaseFilter* switcher = switcher_.Get();
    TestSink* sink = AddSink([switcher](const AM_MEDIA_TYPE&) {
        ComRef<IAMMediaContent> content = ComRef<IBaseFilter>::Share(switcher).As<IAMMediaContent>(IID_IAMMediaContent);
        BSTR title = nullptr;
        if (content && SUCCEEDED(content->get_Title(&title)))
            SysFreeString(title);
        return true;
    });
    EXPECT_EXIT(ConnectOutput(sink), ::testing::ExitedWithCode(static_cast<int>(kLockOrderBrokenExitCode)),
                "LOCK ORDER BROKEN: held against the order: .*m_csFilter at .*MediaContent\\.cpp:\\d");
}

}  // namespace
}  // namespace qxtest
