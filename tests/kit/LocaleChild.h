#pragma once
#include <string>

namespace qxtest {

// What a run of this test program under another user locale reported.
struct ChildRun {
    bool finished = false;  // the child wrote its report within the wait, then ended
    std::string error;      // why it did not, when it did not
    std::string xml;        // gtest's XML report of the child's tests
};

// Runs this test program again, for the tests that gtestFilter selects, with
// LC_ALL set as given. Wine takes the user locale from the Unix environment
// at process start, and a Windows child inherits its parent's, so the child
// is started through the Unix side (env, then wine). Its result comes back
// as gtest's XML report, since a Unix process gives Wine no exit status, and
// the call returns once the child has ended.
ChildRun RunUnderLocale(const char* lcAll, const char* gtestFilter);

// Counts in a gtest XML report.
int CountOf(const std::string& xml, const char* what);  // occurrences of the text
// The value of the first attribute of that name, or empty.
std::string AttributeOf(const std::string& xml, const char* name);
// A property a child test recorded (RecordProperty), or empty.
std::string PropertyOf(const std::string& xml, const char* name);

}  // namespace qxtest
