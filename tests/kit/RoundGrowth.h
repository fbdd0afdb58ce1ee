#pragma once
#include "tests/kit/ProcessUsage.h"
#include <gtest/gtest.h>
#include <string>

namespace qxtest {

// How much the process grew over a number of rounds of the same work.
struct RoundGrowth {
    ProcessUsage before;
    ProcessUsage after;
    long Handles() const { return static_cast<long>(after.handles) - static_cast<long>(before.handles); }
    long long Bytes() const
    {
        return static_cast<long long>(after.privateBytes) - static_cast<long long>(before.privateBytes);
    }
};

// Runs warm-up rounds, reads the process, runs the measured rounds and reads
// it again. round(name) is one round, named for a failure's message.
template <class RoundFn>
void MeasureRounds(int warmUpRounds, int measuredRounds, RoundFn round, RoundGrowth* growth)
{
    for (int i = 0; i < warmUpRounds; i++)
        ASSERT_NO_FATAL_FAILURE(round("warm-up round " + std::to_string(i)));
    growth->before = CurrentProcessUsage();
    ASSERT_TRUE(growth->before.known);
    for (int i = 0; i < measuredRounds; i++)
        ASSERT_NO_FATAL_FAILURE(round("round " + std::to_string(i)));
    growth->after = CurrentProcessUsage();
    ASSERT_TRUE(growth->after.known);
}

// What the switcher's rounds may add beyond the same rounds without it.
struct GrowthBounds {
    long handles;
    long long privateBytes;
};

// Prints both growths, records the difference as test properties and
// expects it within the bounds.
void ExpectGrowthWithin(const RoundGrowth& withoutSwitcher, const RoundGrowth& withSwitcher, int warmUpRounds,
                        int measuredRounds, const GrowthBounds& bounds);

// Expects every task allocator block taken while the spy counted to be freed
// again; spying and revoked are what TaskAllocatorSpy's Start and Stop gave.
void ExpectTaskAllocatorBalanced(HRESULT spying, HRESULT revoked);

}  // namespace qxtest
