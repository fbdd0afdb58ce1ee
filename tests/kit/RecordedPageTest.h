#pragma once
#include "tests/kit/ComRef.h"
#include "tests/kit/PropertyPageHost.h"
#include "tests/kit/RecordingControl.h"
#include <gtest/gtest.h>
#include <vector>

namespace qxtest {

// The switcher's property page on a recording control, in a window of the
// test, on a thread with a single-threaded apartment as a property frame's.
// At the end the page and the control must both be gone and the module
// unloadable.
class RecordedPageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The page connected to a control with these tracks, and activated.
    void Open(std::vector<FakeTrack> tracks, LONG defaultNumber = 0, LONG active = 0);

    bool comUp_ = false;
    PropertyPageHost host_;
    ComRef<RecordingControl> control_;
};

}  // namespace qxtest
