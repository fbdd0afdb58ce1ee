#pragma once
#include "tests/kit/ComRef.h"
#include "tests/kit/HResult.h"
#include "tests/kit/MediaTypes.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/SwitcherIds.h"
#include "tests/kit/TestGraph.h"
#include "tests/kit/TestSink.h"
#include "tests/kit/TestSource.h"
#include <gtest/gtest.h>
#include <vector>

namespace qxtest {

// A new switcher from the module for every test, with the test filters and
// the graph the test asks for. At the end everything is stopped, disconnected
// and released, and the fixture checks that it really went: the switcher's
// last Release reports 0, no test filter is left alive, and the module agrees
// to be unloaded.
class SwitcherTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The graph, made at the first use.
    TestGraph& Graph();
    HRESULT AddSwitcherToGraph();

    // A test source, added to the graph unless told otherwise.
    TestSource* AddSource(const std::vector<CMediaType>& pinTypes, const TestSourceOptions& options = {},
                          bool inGraph = true);
    TestSink* AddSink(TypeFilter accepts = AcceptsPcm(), bool inGraph = true);
    // Any other filter of the test's own, added to the graph; at the end it is
    // stopped, disconnected and released with the others.
    HRESULT AddFilter(IBaseFilter* filter, const wchar_t* name);

    ComRef<IPin> SwitcherPin(int index) { return PinAt(switcher_.Get(), index); }
    ComRef<IPin> Output() { return FindPinById(switcher_.Get(), L"Output"); }
    // The switcher's last pin: the free input once an input has connected.
    ComRef<IPin> LastSwitcherPin() { return LastPin(switcher_.Get()); }
    int SwitcherPinCount() { return PinCount(switcher_.Get()); }

    // Connects a source pin, through the graph, to the switcher's free input
    // (the first input while nothing is connected).
    HRESULT ConnectToFreeInput(TestSource* source, int pin, const AM_MEDIA_TYPE* mt = nullptr);
    HRESULT ConnectToFreeInput(IPin* out, const AM_MEDIA_TYPE* mt = nullptr);
    HRESULT ConnectOutput(TestSink* sink, const AM_MEDIA_TYPE* mt = nullptr);

    ScopedCom com_;
    ModuleUnderTest* module_ = nullptr;
    ComRef<IBaseFilter> switcher_;

private:
    void StopAndDisconnectEverything();

    TestGraph graph_;
    std::vector<ComRef<TestSource>> sources_;
    std::vector<ComRef<TestSink>> sinks_;
    std::vector<ComRef<IBaseFilter>> others_;
};

}  // namespace qxtest
