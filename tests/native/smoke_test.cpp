// The native test build runs: host compiler, GoogleTest and ctest meet, and
// the portable code is compiled as the C++17 it is written in.
#include <gtest/gtest.h>

TEST(NativeSmoke, CompilesAsCpp17) {
  EXPECT_GE(__cplusplus, 201703L);
}
