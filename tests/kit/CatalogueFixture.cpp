/*
 * Supplies what the catalogue tests share: AVI files built in memory, language names as Windows
 * gives them, and a fixture that puts file sources, tag publishers and the switcher into one
 * graph. The fixture keeps a reference to each filter it adds, which keeps the raw pointers it
 * returns valid until TearDown. To learn which tracks get through, ConnectTracks comes first and
 * TracksHeard then pushes a marked sample into each one.
 */
#include "tests/kit/CatalogueFixture.h"
#include "tools/avi/AviWriter.h"

namespace qxtest {

namespace {

// One frame of the track type below: 2 channels of 16 bits make 4 bytes.
const long kSampleBytes = 4;

CMediaType TrackType()
{
    return PcmType(44100, 2, 16);
}

}  // namespace

std::vector<BYTE> MovieBytes(bool hasVideo, WORD videoLanguage, const std::vector<WORD>& audioLanguages,
                             unsigned junkBeforeHeaders, const std::vector<std::string>& streamNames,
                             const std::vector<std::pair<std::string, std::string>>& info)
{
    avi::Movie movie;
    movie.seconds = 0.5;
    movie.hasVideo = hasVideo;
    movie.video.language = videoLanguage;
    movie.junkBeforeHeaders = junkBeforeHeaders;
    // Each track gets its own pitch, 200 Hz above the last: three languages give 300, 500 and 700
    // Hz.
    double tone = 300.0;
    for (WORD language : audioLanguages) {
        avi::AudioTrack track;
        track.sampleRate = 8000;
        track.channels = 1;
        track.bitsPerSample = 8;
        track.toneHz = tone;
        track.language = language;
        // The track is not yet in the list, so the list's size is its index. Tracks beyond the end
        // of streamNames keep the writer's default name.
        if (movie.audio.size() < streamNames.size())
            track.name = streamNames[movie.audio.size()];
        movie.audio.push_back(track);
        tone += 200.0;
    }
    for (const auto& tag : info)
        movie.info.push_back({tag.first, tag.second});
    std::vector<uint8_t> bytes = avi::BuildAvi(movie);
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

std::string DisplayName(LCID lcid)
{
    char name[260] = "";
    if (GetLocaleInfoA(lcid, LOCALE_SLANGUAGE | LOCALE_USE_CP_ACP, name, sizeof name) <= 0)
        return {};
    // Only the first character is raised, so "deutsch" would become "Deutsch" and the rest stays
    // as the system spells it.
    if (IsCharLowerA(name[0]))
        CharUpperBuffA(name, 1);
    return name;
}

std::wstring Widen(const std::string& ansi)
{
    std::wstring wide(ansi.size() + 1, L'\0');
    // The length -1 makes the call convert and count the terminator too: "abc" gives n = 4, and
    // the resize cuts the string to 3. A failed conversion gives 0 and so an empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return wide;
}

void CatalogueTest::TearDown()
{
    // This is an interface of the switcher, so it must be released before the base class checks
    // for leftovers.
    content_.Reset();
    // A reader that tells its length is never asked past it.
    for (const ComRef<ByteFileSource>& file : files_) {
        if (file->ReportsLength()) {
            EXPECT_EQ(0, file->ReadsPastLength()) << "the file source was asked past its length";
        }
    }
    // The graph still holds these; the base class releases it and then checks
    // that nothing is left.
    files_.clear();
    publishers_.clear();
    SwitcherTest::TearDown();
    // Counted only after the base class has released the graph, whose filters may hold bags until
    // then; the class object goes last.
    EXPECT_EQ(0, MediaPropertyBagClass::LiveBags()) << "media property bags outlived the test";
    bagClass_.reset();
}

ByteFileSource* CatalogueTest::AddFileSource(const ByteFileSourceOptions& options)
{
    ComRef<ByteFileSource> source = ByteFileSource::Create(options);
    EXPECT_TRUE(source);
    if (!source)
        return nullptr;
    EXPECT_HR(S_OK, Graph().Add(source.Get(), L"File"));
    files_.push_back(source);
    return source.Get();
}

TagPublisher* CatalogueTest::AddPublisher(std::vector<PublishedTag> tags, const TagPublisherOptions& options)
{
    ComRef<TagPublisher> publisher = TagPublisher::Create(std::move(tags), options);
    EXPECT_TRUE(publisher);
    if (!publisher)
        return nullptr;
    // Numbered from the publishers already added: the first is "Tags 1", the next "Tags 2".
    std::wstring name = L"Tags " + std::to_wstring(publishers_.size() + 1);
    EXPECT_HR(S_OK, Graph().Add(publisher.Get(), name.c_str()));
    publishers_.push_back(publisher);
    return publisher.Get();
}

void CatalogueTest::RegisterBagClass()
{
    bagClass_.reset(new MediaPropertyBagClass);
    EXPECT_HR(S_OK, bagClass_->Result());
}

void CatalogueTest::AddSwitcherAndQueryPins()
{
    EXPECT_HR(S_OK, AddSwitcherToGraph());
    EXPECT_EQ(2, SwitcherPinCount());
}

ComRef<ISwitcherControl> CatalogueTest::Control()
{
    return switcher_.As<ISwitcherControl>(IID_ISwitcherControl);
}

IAMMediaContent* CatalogueTest::Content()
{
    // Asked for once and kept, so repeated calls return the same pointer; the fixture owns the
    // reference and the caller must not release it.
    if (!content_)
        content_ = switcher_.As<IAMMediaContent>(IID_IAMMediaContent);
    return content_.Get();
}

HRESULT CatalogueTest::SourceProperty(const wchar_t* name, std::wstring* value)
{
    ComRef<ISwitcherControl> control = Control();
    if (!control)
        return E_NOINTERFACE;
    WCHAR buffer[260];
    // Cuts a name of more than 259 characters to fit, terminator included.
    lstrcpynW(buffer, name, 260);
    BSTR got = nullptr;
    HRESULT hr = control->GetSourceProperty(buffer, &got);
    // A null BSTR stands for an empty string, so S_OK with null gives an empty value. On any other
    // result the caller's string is left as it was; SysFreeString accepts null, so one call covers
    // every path.
    if (hr == S_OK && value)
        value->assign(got ? got : L"");
    SysFreeString(got);
    return hr;
}

std::vector<std::wstring> CatalogueTest::InputNames()
{
    std::vector<std::wstring> names;
    for (const ComRef<IPin>& pin : EnumeratePins(switcher_.Get())) {
        if (PinDirection(pin.Get()) == PINDIR_INPUT)
            names.push_back(PinId(pin.Get()));  // the whole name, unlike PIN_INFO's 128 characters
    }
    return names;
}

TestSource* CatalogueTest::ConnectTracks(int tracks)
{
    // All pins offer the same type, so the type alone cannot tell the tracks apart.
    tracks_ = AddSource(std::vector<CMediaType>(static_cast<size_t>(tracks), TrackType()));
    if (!tracks_)
        return nullptr;
    for (int i = 0; i < tracks; ++i)
        EXPECT_HR(S_OK, ConnectToFreeInput(tracks_, i)) << "track " << i + 1;
    sink_ = AddSink();
    EXPECT_HR(S_OK, ConnectOutput(sink_));
    return tracks_;
}

std::vector<int> CatalogueTest::TracksHeard()
{
    std::vector<int> heard;
    if (!tracks_ || !sink_)
        return heard;
    EXPECT_HR(S_OK, Graph().Run());
    for (int i = 0; i < tracks_->PinCount(); ++i) {
        BYTE bytes[kSampleBytes];
        // The payload names its track: pin 1 sends four bytes of 2, and the loop below reads back
        // 2. Numbers start at 1 so that a sample of zeros is not taken for a track.
        FillMemory(bytes, sizeof bytes, static_cast<BYTE>(i + 1));
        // Refused samples fail; only the delivered ones matter here.
        tracks_->Push(i, bytes, sizeof bytes, 0, 10000);
    }
    EXPECT_HR(S_OK, Graph().Stop());
    for (const ReceivedSample& sample : sink_->Samples()) {
        // Samples of another size are not the ones pushed here and are passed over; the result
        // keeps the order in which the sink recorded them.
        if (sample.bytes.size() == kSampleBytes)
            heard.push_back(sample.bytes[0]);
    }
    return heard;
}

}  // namespace qxtest
