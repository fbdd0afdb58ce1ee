// The Wine runtime the other tests stand on: COM comes up, and the DirectShow
// objects they build graphs from can be created, the audio renderer included
// (it needs a sound device, the null one of the build tree's Wine HOME).
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

namespace {

struct RuntimeObject {
  const char* name;
  const CLSID* clsid;
  const IID* iid;
};

class RuntimeSmoke : public ::testing::TestWithParam<RuntimeObject> {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  }
  void TearDown() override { CoUninitialize(); }
};

TEST_P(RuntimeSmoke, CreatesAndReleasesToZero) {
  const RuntimeObject& object = GetParam();
  IUnknown* unknown = nullptr;
  HRESULT hr = CoCreateInstance(*object.clsid, nullptr, CLSCTX_INPROC_SERVER,
                                *object.iid, reinterpret_cast<void**>(&unknown));
  ASSERT_EQ(S_OK, hr) << object.name << ": 0x" << std::hex << hr;
  ASSERT_NE(nullptr, unknown);
  EXPECT_EQ(0u, unknown->Release()) << object.name;
}

const RuntimeObject kObjects[] = {
    {"FilterGraph", &CLSID_FilterGraph, &IID_IGraphBuilder},
    {"DSoundRender", &CLSID_DSoundRender, &IID_IBaseFilter},
};

INSTANTIATE_TEST_SUITE_P(Wine, RuntimeSmoke, ::testing::ValuesIn(kObjects),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
