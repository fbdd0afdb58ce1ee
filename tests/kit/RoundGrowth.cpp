#include "tests/kit/RoundGrowth.h"
#include "tests/kit/HResult.h"
#include "tests/kit/TaskAllocatorSpy.h"
#include <iostream>
#include <utility>

namespace qxtest {

void ExpectGrowthWithin(const RoundGrowth& withoutSwitcher, const RoundGrowth& withSwitcher, int warmUpRounds,
                        int measuredRounds, const GrowthBounds& bounds)
{
    for (const auto& row : {std::make_pair("without the switcher", &withoutSwitcher),
                            std::make_pair("with it", &withSwitcher)}) {
        const RoundGrowth& g = *row.second;
        std::cout << row.first << ": after " << warmUpRounds << " rounds " << g.before.handles << " handles, "
                  << g.before.privateBytes << " private bytes; after " << measuredRounds << " more "
                  << g.after.handles << " handles, " << g.after.privateBytes << " private bytes"
                  << (g.after.counted ? " (counted by the test)" : "") << "\n";
    }
    const long handleGrowth = withSwitcher.Handles() - withoutSwitcher.Handles();
    const long long byteGrowth = withSwitcher.Bytes() - withoutSwitcher.Bytes();
    ::testing::Test::RecordProperty("handle_growth", std::to_string(handleGrowth));
    ::testing::Test::RecordProperty("private_bytes_growth", std::to_string(byteGrowth));
    EXPECT_LT(handleGrowth, bounds.handles) << "handles beyond those of the graph without the switcher";
    EXPECT_LT(byteGrowth, bounds.privateBytes) << "private bytes beyond those of the graph without the switcher";
}

void ExpectTaskAllocatorBalanced(HRESULT spying, HRESULT revoked)
{
    if (FAILED(spying)) {
        std::cout << "task allocator balance not checked: CoRegisterMallocSpy gave " << HrText(spying) << "\n";
        return;
    }
    const TaskAllocatorSpy& spy = TaskAllocatorSpy::Instance();
    std::cout << "task allocator: " << spy.Describe() << "\n";
    EXPECT_EQ(0u, spy.Outstanding()) << spy.Describe();
    EXPECT_HR(S_OK, revoked) << "blocks allocated while the spy watched are still out";
}

}  // namespace qxtest
