#pragma once
#include <windows.h>
#include <ostream>
#include <string>

namespace qxtest {

// An HRESULT that gtest prints as hexadecimal with its symbolic name.
struct Hr {
    HRESULT value;
};

inline bool operator==(Hr a, Hr b) { return a.value == b.value; }
inline bool operator!=(Hr a, Hr b) { return a.value != b.value; }

std::string HrText(HRESULT hr);
void PrintTo(const Hr& hr, std::ostream* os);

}  // namespace qxtest

#define EXPECT_HR(expected, actual) EXPECT_EQ(::qxtest::Hr{(expected)}, ::qxtest::Hr{(actual)})
#define ASSERT_HR(expected, actual) ASSERT_EQ(::qxtest::Hr{(expected)}, ::qxtest::Hr{(actual)})
