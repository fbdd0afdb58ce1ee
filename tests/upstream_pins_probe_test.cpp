// What Wine's splitter tells of the audio streams it connects to the
// switcher, for each real muxer's file: every upstream pin's name, id, media
// type and format, and the interfaces that pin and its filter offer. Printed
// for the README's account of the platform; the checks hold the facts that
// the module relies on to know an input's stream.
// test-lock: registry desktop
// test-fixture: real-muxer-files
#include "Unknown.h"
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/GraphFilters.h"
#include "tests/kit/HResult.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/PinQueries.h"
#include "tests/kit/RealMuxerFiles.h"
#include "tests/kit/SavePromptWatch.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/SwitcherIds.h"
#include "tests/kit/TestGraph.h"

#include <dshow.h>
#include <gtest/gtest.h>
#include <mmreg.h>
#include <qnetwork.h>
#include <cstdio>
#include <memory>
#include <string>

namespace qxtest {
namespace {

// Each name is both the file a case opens and, once the generator at the end has replaced its
// punctuation, the name of that case. Entries must therefore differ in more than punctuation; the
// extension is kept, so ffmpeg-audio-three.mka and ffmpeg-audio-three.webm stay apart.
const wchar_t* const kFiles[] = {
    L"ffmpeg-video-three.avi",   L"gst-avimux-three.avi",       L"ffmpeg-audio-three.mka",
    L"ffmpeg-video-three.mkv",   L"ffmpeg-flac-three.mkv",      L"ffmpeg-audio-three.webm",
    L"gst-matroskamux-three.mka", L"gst-matroskamux-languages.mka", L"ffmpeg-pcm-three.mov",
    L"ffmpeg-aac-three.mp4",     L"gst-qtmux-three.mov",        L"gst-mp4mux-three.mp4",
};

std::string GuidText(REFGUID guid)
{
    // A GUID in braces takes 38 characters and a terminator, so 64 leaves room to spare.
    WCHAR text[64] = L"";
    StringFromGUID2(guid, text, 64);
    return Utf8(text);
}

// Gives the reference from QueryInterface straight back, so asking leaves the object's count as it
// was. The object must not be null.
bool Offers(IUnknown* object, REFIID iid)
{
    IUnknown* face = nullptr;
    if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&face))) || !face)
        return false;
    face->Release();
    return true;
}

class UpstreamPins : public ::testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override
    {
        watchdog_.reset(new CaseWatchdog(Utf8(GetParam()), 90000));
        // com_ was built with the fixture, before SetUp, so its result can only be checked here. A
        // fatal failure in SetUp skips the test body, but TearDown still runs, possibly with a
        // graph that was never created.
        ASSERT_HR(S_OK, com_.Result());
        ASSERT_TRUE(ModuleUnderTest::Instance().Loaded());
        ASSERT_HR(S_OK, ModuleUnderTest::Instance().RegisterServer());
    }
    void TearDown() override
    {
        SavePromptWatch refuses;
        // The graph has to go before the count is read, or objects it still holds could be counted
        // as left over. The test body's own references ended when it returned.
        graph_.Release();
        EXPECT_EQ(0, CUnknown::ActiveObjects());
    }

    std::unique_ptr<CaseWatchdog> watchdog_;
    // Declared before graph_ and so destroyed after it: COM must still be initialised while the
    // graph lets go of its objects.
    ScopedCom com_;
    TestGraph graph_;
};

TEST_P(UpstreamPins, PrintWhatTheSplitterTells)
{
    const std::wstring path = RealMuxerFile(GetParam());
    ASSERT_HR(S_OK, graph_.Create());
    HRESULT hr = graph_.Builder()->RenderFile(path.c_str(), nullptr);
    std::printf("%s: RenderFile %s\n", Utf8(GetParam()).c_str(), HrText(hr).c_str());
    // A file that cannot be rendered is a result to print, not a failed case. A partial render
    // returns a success code and carries on to the pins.
    if (FAILED(hr))
        return;
    std::vector<ComRef<IBaseFilter>> switchers = FiltersOfClass(graph_.Builder(), kClsidSwitcher);
    if (switchers.empty()) {
        std::printf("  no switcher in the graph\n");
        return;
    }
    for (const ComRef<IPin>& input : EnumeratePins(switchers[0].Get())) {
        ComRef<IPin> peer = ConnectedPeer(input.Get());
        if (!peer || PinDirection(input.Get()) != PINDIR_INPUT)
            continue;
        ComRef<IBaseFilter> owner = OwnerOf(peer.Get());
        FILTER_INFO info = {};
        // QueryFilterInfo adds a reference to the graph it reports. Without this release the graph
        // would outlive TearDown.
        if (owner && SUCCEEDED(owner->QueryFilterInfo(&info)) && info.pGraph)
            info.pGraph->Release();
        AM_MEDIA_TYPE mt = {};
        ASSERT_TRUE(ConnectionType(input.Get(), &mt));
        std::printf("  %s <- %s pin \"%s\" id \"%s\" class %s\n", Utf8(PinName(input.Get())).c_str(),
                    Utf8(info.achName).c_str(), Utf8(PinName(peer.Get())).c_str(), Utf8(PinId(peer.Get())).c_str(),
                    GuidText(ClassOf(owner.Get())).c_str());
        std::printf("    subtype %s format %s (%lu bytes)", GuidText(mt.subtype).c_str(),
                    GuidText(mt.formattype).c_str(), mt.cbFormat);
        // WAVEFORMATEX is 18 bytes and ends in the 2-byte cbSize, so this also admits the 16-byte
        // PCM form that lacks it. The fields printed below all lie in those first 16 bytes.
        if (mt.formattype == FORMAT_WaveFormatEx && mt.cbFormat >= sizeof(WAVEFORMATEX) - 2) {
            const WAVEFORMATEX* wave = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
            std::printf(" tag 0x%x %lu Hz %u ch %u bits", wave->wFormatTag, wave->nSamplesPerSec, wave->nChannels,
                        wave->wBitsPerSample);
        }
        std::printf("\n    pin: IPropertyBag %d IMediaSeeking %d IAMStreamConfig %d; filter: IAMStreamSelect %d "
                    "IPropertyBag %d IAMMediaContent %d IPersistMediaPropertyBag %d IFileSourceFilter %d\n",
                    Offers(peer.Get(), IID_IPropertyBag), Offers(peer.Get(), IID_IMediaSeeking),
                    Offers(peer.Get(), IID_IAMStreamConfig), Offers(owner.Get(), IID_IAMStreamSelect),
                    Offers(owner.Get(), IID_IPropertyBag), Offers(owner.Get(), IID_IAMMediaContent),
                    Offers(owner.Get(), IID_IPersistMediaPropertyBag), Offers(owner.Get(), IID_IFileSourceFilter));
        ComRef<IAMStreamSelect> select = owner.As<IAMStreamSelect>(IID_IAMStreamSelect);
        DWORD count = 0;
        if (select && SUCCEEDED(select->Count(&count))) {
            for (DWORD i = 0; i < count; ++i) {
                WCHAR* name = nullptr;
                LCID lcid = 0;
                DWORD group = 0;
                if (SUCCEEDED(select->Info(static_cast<LONG>(i), nullptr, nullptr, &lcid, &group, &name, nullptr,
                                           nullptr)))
                    std::printf("    splitter stream %lu: \"%s\" lcid 0x%lx group %lu\n", i,
                                name ? Utf8(name).c_str() : "", lcid, group);
                // Info hands over a string allocated with CoTaskMemAlloc. Freeing it outside the
                // success branch is fine, as CoTaskMemFree ignores null.
                CoTaskMemFree(name);
            }
        }
        // The media type is a copy owned by this loop: its format block and its pUnk reference are
        // given back separately, once the last use of the format is past.
        if (mt.pbFormat)
            CoTaskMemFree(mt.pbFormat);
        if (mt.pUnk)
            mt.pUnk->Release();
    }
    std::fflush(stdout);
}

// GoogleTest takes only letters, digits and underscores in a case name, hence
// ffmpeg_video_three_avi. The cast matters because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Files, UpstreamPins, ::testing::ValuesIn(kFiles), [](const auto& info) {
    std::string name = Utf8(info.param);
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

}  // namespace
}  // namespace qxtest
