#pragma once
#include "tests/kit/ByteFileSource.h"
#include "tests/kit/MediaPropertyBagClass.h"
#include "tests/kit/SwitcherFixture.h"
#include "tests/kit/TagPublisher.h"
#include "ISwitcherControl.h"
#include <qnetwork.h>
#include <memory>
#include <string>
#include <vector>

namespace qxtest {

// An AVI movie's bytes: optionally a video stream with its language word,
// then one short audio stream per language word given, each with its own tone
// and, where streamNames gives one that is not empty, the bytes of its "strn";
// then the INFO list's chunks (four-character code and bytes), if any.
std::vector<BYTE> MovieBytes(bool hasVideo, WORD videoLanguage, const std::vector<WORD>& audioLanguages,
                             unsigned junkBeforeHeaders = 0, const std::vector<std::string>& streamNames = {},
                             const std::vector<std::pair<std::string, std::string>>& info = {});

// LOCALE_SLANGUAGE of an LCID as the system gives it, first letter made
// upper case: what a track named "0x..." is shown as.
std::string DisplayName(LCID lcid);
std::wstring Widen(const std::string& ansi);

// The switcher among the filters that tell it its source: a file reader and
// tag publishers, added to the graph ahead of the switcher as a graph builder
// would, and the media property bag class that Wine lacks. TearDown checks
// that every bag and filter is gone.
class CatalogueTest : public SwitcherTest {
protected:
    void TearDown() override;

    ByteFileSource* AddFileSource(const ByteFileSourceOptions& options);
    TagPublisher* AddPublisher(std::vector<PublishedTag> tags, const TagPublisherOptions& options = {});
    // From now on in this test, media property bags can be created.
    void RegisterBagClass();

    // Adds the switcher and asks it for its pins, which runs its discovery.
    void AddSwitcherAndQueryPins();

    ComRef<ISwitcherControl> Control();
    IAMMediaContent* Content();  // borrowed from switcher_'s reference
    // GetSourceProperty with a BSTR: the value, or the failure code.
    HRESULT SourceProperty(const wchar_t* name, std::wstring* value);

    // The input pins' names, in pin order (the output pin left out).
    std::vector<std::wstring> InputNames();

    // A test source with one PCM pin per track, each connected in turn to the
    // switcher's free input, and the switcher's output to a sink.
    TestSource* ConnectTracks(int tracks);
    // Runs the graph, sends one sample per connected track and reports the
    // track numbers whose samples reached the sink whole (a priming byte does
    // not count).
    std::vector<int> TracksHeard();

    TestSource* tracks_ = nullptr;
    TestSink* sink_ = nullptr;

private:
    std::vector<ComRef<ByteFileSource>> files_;
    std::vector<ComRef<TagPublisher>> publishers_;
    ComRef<IAMMediaContent> content_;
    std::unique_ptr<MediaPropertyBagClass> bagClass_;
};

}  // namespace qxtest
