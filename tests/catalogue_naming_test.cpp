// Track names, languages and the default track: from the source's tags, from
// the settings file beside the media file, and from built-in defaults; the
// default by tag, by setting, or by the user's language.
#include "catalogue/AnsiText.h"
#include "catalogue/LanguageLookup.h"
#include "tests/kit/CatalogueFixture.h"
#include "tests/kit/KnownLanguages.h"
#include "tests/kit/LocaleChild.h"
#include "tests/kit/SavePromptWatch.h"
#include "tests/kit/ScratchFolder.h"
#include "tests/kit/SourceSettings.h"
#include <cstdio>
#include <cstring>

namespace qxtest {
namespace {

std::string Hex(LCID lcid)
{
    char text[16];
    snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(lcid));
    return text;
}

LCID UserLocale()
{
    return ConvertDefaultLocale(LOCALE_USER_DEFAULT);
}

// A locale that is not the user's, not even by primary language.
LCID OtherLocale()
{
    return PRIMARYLANGID(LANGIDFROMLCID(UserLocale())) == LANG_FRENCH ? 0x407 : 0x40C;
}

// The switcher behind a file source that reports a media file whose settings
// file the test writes, and, when asked, a publisher of the file's own tags.
class TrackCatalogue : public CatalogueTest {
protected:
    // Stream headers without languages, so that only the given tags (and
    // stream names, the bytes of each "strn") name tracks.
    void AddSource(std::vector<PublishedTag> tags = {}, const std::vector<std::string>& streamNames = {})
    {
        ByteFileSourceOptions file;
        file.fileName = settings_.MediaPath();
        file.bytes = MovieBytes(false, 0, {0, 0}, 0, streamNames);
        AddFileSource(file);
        if (!tags.empty()) {
            RegisterBagClass();
            AddPublisher(std::move(tags));
        }
        AddSwitcherAndQueryPins();
    }

    LCID TrackLcid(LONG index)
    {
        LCID lcid = 0xDEAD;
        EXPECT_HR(S_OK, Control()->GetTrackLCID(index, &lcid)) << "track index " << index;
        return lcid;
    }

    LONG DefaultNumber()
    {
        LONG number = -99;
        EXPECT_HR(S_OK, Control()->GetDefaultTrack(&number));
        return number;
    }

    SourceSettings settings_;
    // Changed track data make the leaving filter ask whether to save them.
    SavePromptWatch savePrompt_;
};

// ---- Names and LCIDs ----

struct NameCase {
    const char* label;
    const wchar_t* tag;     // INFO/IAS<n> of the file, or none
    const char* setting;    // Audio_<n> of the settings file, or none
    const char* streamName; // the bytes of the audio stream header's "strn", or none
    std::string expectedName;
    LCID expectedLcid;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.label;
}

std::vector<NameCase> NameCases()
{
    return {
        {"TagOverSettings", L"Fran\u00e7ais", "Deutsch", nullptr, "Fran\xe7" "ais", LANG_FRENCH},
        {"SettingsWithoutTag", nullptr, "Deutsch", nullptr, "Deutsch", LANG_GERMAN},
        {"LanguageNameKeepsItsText", nullptr, "english", nullptr, "english", LANG_ENGLISH},
        {"HexInSettingsShowsTheDisplayName", nullptr, "0x407", nullptr, DisplayName(0x407), 0x407},
        {"HexInTagShowsTheDisplayName", L"0x40c", nullptr, nullptr, DisplayName(0x40C), 0x40C},
        {"HexWithoutDisplayNameStays", nullptr, "0x12345", nullptr, "0x12345", 0x12345},
        {"HexPrefixAloneIsNoLanguage", nullptr, "0x", nullptr, "0x", 0},
        {"CapitalXIsAName", nullptr, "0X407", nullptr, "0X407", 0x3FF},
        {"EmptySetting", nullptr, "", nullptr, "", 0},
        {"NoneGivesTheDefault", nullptr, nullptr, nullptr, "", 0},  // expectations filled per track
        {"TagOverStreamName", L"Fran\u00e7ais", nullptr, "English", "Fran\xe7" "ais", LANG_FRENCH},
        {"SettingsOverStreamName", nullptr, "Deutsch", "English", "Deutsch", LANG_GERMAN},
        {"EmptySettingOverStreamName", nullptr, "", "English", "", 0},
        {"StreamNameInUtf8", nullptr, nullptr, "Fran\xc3\xa7" "ais", "Fran\xe7" "ais", LANG_FRENCH},
        {"StreamNameInTheCodePage", nullptr, nullptr, "Fran\xe7" "ais", "Fran\xe7" "ais", LANG_FRENCH},
        {"StreamNameInHexShowsTheDisplayName", nullptr, nullptr, "0x407", DisplayName(0x407), 0x407},
        {"StreamNameWithoutControlCharacters", nullptr, nullptr, "\tEnglish\r\ncommentary\x7f ", "English  commentary",
         LANG_ENGLISH},
        {"BlankStreamNameGivesTheDefault", nullptr, nullptr, " \r\n", "", 0},
    };
}

class TrackNames : public TrackCatalogue, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TrackNames, TagThenSettingsThenDefault)
{
    const NameCase& c = GetParam();
    std::vector<PublishedTag> tags;
    for (int track = 1; track <= 2; ++track) {
        std::string n = std::to_string(track);
        if (c.tag)
            tags.push_back(TextTag(L"INFO/IAS" + std::to_wstring(track), c.tag));
        if (c.setting) {
            ASSERT_TRUE(settings_.Set(("Audio_" + n).c_str(), c.setting));
        }
    }
    AddSource(tags, c.streamName ? std::vector<std::string>(2, c.streamName) : std::vector<std::string>());
    ConnectTracks(2);

    std::vector<std::wstring> names = InputNames();
    ASSERT_EQ(3u, names.size());
    for (int i = 0; i < 2; ++i) {
        std::string name = c.expectedName;
        LCID lcid = c.expectedLcid;
        if (c.expectedName.empty() && c.expectedLcid == 0 && !c.setting) {
            name = "Audio Track " + std::to_string(i + 1);
            lcid = LanguageToLcid(name.c_str());
            EXPECT_EQ(0x3FFu, lcid);
        }
        EXPECT_EQ(Widen(name), names[static_cast<size_t>(i)]) << "track " << i + 1;
        char ansi[260] = "";
        EXPECT_HR(S_OK, Control()->GetTrackName(i, ansi));
        EXPECT_EQ(name, ansi) << "track " << i + 1;
        EXPECT_EQ(lcid, TrackLcid(i)) << "track " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, TrackNames, ::testing::ValuesIn(NameCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// A stream header's language names its track like a tag of the file would.
TEST_F(TrackCatalogue, StreamHeaderLanguagesNameTheTracks)
{
    ASSERT_TRUE(settings_.Set("Audio_1", "Settings name"));
    ByteFileSourceOptions file;
    file.fileName = settings_.MediaPath();
    file.bytes = MovieBytes(true, 0x407, {0x409, 0x407});
    AddFileSource(file);
    AddSwitcherAndQueryPins();
    ConnectTracks(2);

    EXPECT_EQ(std::vector<std::wstring>({Widen(DisplayName(0x409)), Widen(DisplayName(0x407)), TrackName(3)}),
              InputNames());
    EXPECT_EQ(0x409u, TrackLcid(0));
    EXPECT_EQ(0x407u, TrackLcid(1));
}

// Without a source the settings file is not looked for.
TEST_F(TrackCatalogue, NoSourceGivesDefaultNames)
{
    ASSERT_TRUE(settings_.Set("Audio_1", "Unused"));
    AddSwitcherAndQueryPins();
    ConnectTracks(2);
    EXPECT_EQ(std::vector<std::wstring>({TrackName(1), TrackName(2), TrackName(3)}), InputNames());
}

std::wstring LongText(size_t length)
{
    std::wstring text(length, L' ');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<wchar_t>(L'A' + i % 26);
    return text;
}

// Values longer than 259 characters are cut to fit the 260-character buffers.
TEST_F(TrackCatalogue, LongValuesAreCutToFit)
{
    std::wstring longTag = LongText(300);
    std::string longSetting(400, 'q');
    ASSERT_TRUE(settings_.Set("Audio_2", longSetting.c_str()));
    AddSource({TextTag(L"INFO/IAS1", longTag)});
    ConnectTracks(2);

    std::vector<std::wstring> names = InputNames();
    ASSERT_EQ(3u, names.size());
    EXPECT_EQ(longTag.substr(0, 259), names[0]);
    EXPECT_EQ(Widen(longSetting.substr(0, 259)), names[1]);
    char ansi[260];
    EXPECT_HR(S_OK, Control()->GetTrackName(1, ansi));
    EXPECT_EQ(longSetting.substr(0, 259), ansi);
}

// Stream names are cut to 259 characters, not bytes, and never inside a
// surrogate pair.
TEST_F(TrackCatalogue, StreamNamesAreCutToFit)
{
    std::string accents;
    for (int i = 0; i < 300; ++i)
        accents += "\xc3\xa9";
    const std::string withEmoji = std::string(258, 'x') + "\xf0\x9f\x98\x80";
    AddSource({}, {accents, withEmoji});
    ConnectTracks(2);

    std::vector<std::wstring> names = InputNames();
    ASSERT_EQ(3u, names.size());
    EXPECT_EQ(std::wstring(259, L'\u00e9'), names[0]);
    EXPECT_EQ(std::wstring(258, L'x'), names[1]);
}

// A tag the system code page cannot hold: the pin keeps the wide text, the
// ANSI name gets the code page's stand-ins, and no language is made up from them.
TEST_F(TrackCatalogue, TextTheCodePageCannotHold)
{
    const std::wstring japanese = L"\u65e5\u672c\u8a9e";
    const std::wstring withSurrogates = std::wstring(258, L'x') + L"\U0001F600";
    AddSource({TextTag(L"INFO/IAS1", japanese), TextTag(L"INFO/IAS2", withSurrogates)});
    ConnectTracks(2);

    std::vector<std::wstring> names = InputNames();
    ASSERT_EQ(3u, names.size());
    EXPECT_EQ(japanese, names[0]);
    char ansi[260] = "";
    EXPECT_HR(S_OK, Control()->GetTrackName(0, ansi));
    EXPECT_EQ(3u, strlen(ansi));
    EXPECT_EQ(0x3FFu, TrackLcid(0));
    // 258 characters and half a pair fit; the half is not kept on its own.
    EXPECT_EQ(withSurrogates.substr(0, 258), names[1]);
    EXPECT_HR(S_OK, Control()->GetTrackName(1, ansi));
    EXPECT_LE(strlen(ansi), 259u);
}

// A film in a folder whose name the system code page cannot hold: its
// settings file is found by the wide path and names the tracks that its
// stream headers leave without a language, and chooses the default.
TEST_F(TrackCatalogue, SettingsBesideAFilmInAFolderOutsideTheCodePage)
{
    ScratchFolder folder(L"\u6620\u753b \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac");
    ASSERT_TRUE(folder.Made());
    const std::wstring film = folder.PathOf(L"film.avi");
    const std::wstring settings = folder.PathOf(L"film.qxt");
    ASSERT_TRUE(WriteFileBytes(film, {}));
    const std::string text = "[QXT]\r\nAudio_2=Deutsch\r\nAudio_3=0x40c\r\nAudio_def=3\r\n";
    ASSERT_TRUE(WriteFileBytes(settings, std::vector<uint8_t>(text.begin(), text.end())));

    ByteFileSourceOptions file;
    file.fileName = film;
    file.bytes = MovieBytes(true, 0, {0x409, 0, 0});
    AddFileSource(file);
    AddSwitcherAndQueryPins();
    ConnectTracks(3);

    EXPECT_EQ(std::vector<std::wstring>(
                  {Widen(DisplayName(0x409)), L"Deutsch", Widen(DisplayName(0x40C)), TrackName(4)}),
              InputNames());
    EXPECT_EQ(0x409u, TrackLcid(0));
    EXPECT_EQ(static_cast<LCID>(LANG_GERMAN), TrackLcid(1));
    EXPECT_EQ(0x40Cu, TrackLcid(2));
    EXPECT_EQ(3, DefaultNumber());
    LPCWSTR path = nullptr;
    ASSERT_HR(S_OK, Control()->GetSourceFileName(&path));
    EXPECT_EQ(film, std::wstring(path));
    // Drops the profile cache's copy, so that the folder can go.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, settings.c_str());
}

// The settings file is the media file's name with "qxt" for its extension,
// whatever the extension's length.
struct SettingsNameCase {
    const char* label;
    const wchar_t* media;
    const wchar_t* settings;
};

void PrintTo(const SettingsNameCase& c, std::ostream* os)
{
    *os << c.label;
}

const SettingsNameCase kSettingsNames[] = {
    {"ThreeLetters", L"film.avi", L"film.qxt"}, {"FourLetters", L"film.webm", L"film.qxt"},
    {"TwoLetters", L"film.ts", L"film.qxt"},    {"NoExtension", L"film", L"film.qxt"},
    {"DotsInTheName", L"my.film.mkv", L"my.film.qxt"},
};

class SettingsName : public TrackCatalogue, public ::testing::WithParamInterface<SettingsNameCase> {};

TEST_P(SettingsName, IsTheMediaNameWithItsExtensionReplaced)
{
    ScratchFolder folder(L"qxswitch-settings-name");
    ASSERT_TRUE(folder.Made());
    const std::wstring film = folder.PathOf(GetParam().media);
    const std::wstring settings = folder.PathOf(GetParam().settings);
    ASSERT_TRUE(WriteFileBytes(film, {}));
    const std::string text = "[QXT]\r\nAudio_1=0x407\r\n";
    ASSERT_TRUE(WriteFileBytes(settings, std::vector<uint8_t>(text.begin(), text.end())));

    ByteFileSourceOptions file;
    file.fileName = film;
    file.bytes = MovieBytes(false, 0, {0});
    AddFileSource(file);
    AddSwitcherAndQueryPins();
    ConnectTracks(1);
    EXPECT_EQ(0x407u, TrackLcid(0));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, settings.c_str());
}

INSTANTIATE_TEST_SUITE_P(Media, SettingsName, ::testing::ValuesIn(kSettingsNames),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- The default track ----

struct DefaultCase {
    const char* label;
    const wchar_t* icasTag;  // INFO/ICAS of the file, or none
    const char* audioDef;    // Audio_def of the settings, or none
    // Languages of tracks 1 and 2 as "0x..." settings: 'u' the user's locale,
    // 'p' the user's primary language alone, 'n' the user's language by its
    // English name, 'o' another language.
    const char* languages;
    LONG expected;
};

void PrintTo(const DefaultCase& c, std::ostream* os)
{
    *os << c.label;
}

const DefaultCase kDefaults[] = {
    // The tag's 0 is not positive: the language match decides, the settings are not read.
    {"IcasZeroGoesToTheLanguageMatch", L"0", "2", "uo", 1},
    {"IcasTagWinsOverSettings", L"2", "1", "uo", 2},
    {"AudioDefWithoutTag", nullptr, "2", "uo", 2},
    {"AudioDefBeyondTheTracks", nullptr, "3", "uo", 3},
    {"AudioDefNotANumber", nullptr, "abc", "ou", 2},
    {"FullLocaleFirst", nullptr, nullptr, "ou", 2},
    {"FullLocaleBeforePrimaryLanguage", nullptr, nullptr, "pu", 2},
    {"PrimaryLanguageWhenNoFullMatch", nullptr, nullptr, "op", 2},
    {"PrimaryLanguageFromAName", nullptr, nullptr, "on", 2},
    {"FirstOfTwoMatches", nullptr, nullptr, "uu", 1},
    {"NoMatchGivesTrackOne", nullptr, nullptr, "oo", 1},
};

class DefaultTrack : public TrackCatalogue, public ::testing::WithParamInterface<DefaultCase> {
protected:
    static std::string Language(char kind)
    {
        const LCID user = UserLocale();
        switch (kind) {
        case 'u':
            return Hex(user);
        case 'p':
            return Hex(user & 0x3FF);
        case 'n': {
            char name[260] = "";
            GetLocaleInfoA(user & 0x3FF, LOCALE_SENGLANGUAGE, name, sizeof name);
            return name;
        }
        default:
            return Hex(OtherLocale());
        }
    }
};

// The default decides which input plays once the source is known; a number
// beyond the tracks makes the free input active, and nothing plays.
TEST_P(DefaultTrack, DecidesTheActiveInput)
{
    const DefaultCase& c = GetParam();
    for (int track = 1; track <= 2; ++track) {
        ASSERT_TRUE(settings_.Set(("Audio_" + std::to_string(track)).c_str(),
                                  Language(c.languages[track - 1]).c_str()));
    }
    if (c.audioDef) {
        ASSERT_TRUE(settings_.Set("Audio_def", c.audioDef));
    }
    if (std::string(c.languages).find('n') != std::string::npos) {
        ASSERT_EQ(UserLocale() & 0x3FF, LanguageToLcid(Language('n').c_str()));
    }
    std::vector<PublishedTag> tags;
    if (c.icasTag)
        tags.push_back(TextTag(L"INFO/ICAS", c.icasTag));
    AddSource(tags);
    ConnectTracks(2);

    EXPECT_EQ(c.expected, DefaultNumber());
    std::vector<int> expectedHeard;
    if (c.expected <= 2)
        expectedHeard.push_back(c.expected);
    EXPECT_EQ(expectedHeard, TracksHeard());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DefaultTrack, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TrackCatalogue, DefaultFromTheStreamHeaders)
{
    ASSERT_TRUE(settings_.Set("Audio_def", "1"));
    ByteFileSourceOptions file;
    file.fileName = settings_.MediaPath();
    file.bytes = MovieBytes(true, 0x407, {0x409, 0x407});
    AddFileSource(file);
    AddSwitcherAndQueryPins();
    ConnectTracks(2);
    EXPECT_EQ(2, DefaultNumber());
    EXPECT_EQ(std::vector<int>({2}), TracksHeard());
}

// A language match is not stored: a later change of a track's language
// changes it, while a number from the settings stays.
TEST_F(TrackCatalogue, LanguageMatchIsDecidedAfresh)
{
    ASSERT_TRUE(settings_.Set("Audio_1", Hex(OtherLocale()).c_str()));
    ASSERT_TRUE(settings_.Set("Audio_2", Hex(UserLocale()).c_str()));
    AddSource();
    ConnectTracks(2);
    EXPECT_EQ(2, DefaultNumber());
    ASSERT_HR(S_OK, Control()->SetTrackLCID(0, UserLocale()));
    EXPECT_EQ(1, DefaultNumber());
}

TEST_F(TrackCatalogue, SettingsNumberIsStored)
{
    ASSERT_TRUE(settings_.Set("Audio_def", "2"));
    AddSource();
    ConnectTracks(2);
    EXPECT_EQ(2, DefaultNumber());
    ASSERT_TRUE(settings_.Set("Audio_def", "1"));
    EXPECT_EQ(2, DefaultNumber());
}

// Before the source path is known no settings are read: the first track.
TEST_F(TrackCatalogue, WithoutSourceTheDefaultIsTrackOne)
{
    AddSwitcherAndQueryPins();
    ConnectTracks(2);
    EXPECT_EQ(1, DefaultNumber());
    EXPECT_EQ(std::vector<int>({1}), TracksHeard());
}

// ---- Under other user locales ----

// The default cases once more, in a child process under each locale: the
// user's locale and its primary language pick the default there too.
TEST(DefaultUnderOtherLocales, GermanAndFrenchUsers)
{
    struct Locale {
        const char* lcAll;
        const char* lcid;
    };
    const Locale locales[] = {{"de_DE.UTF-8", "0x407"}, {"fr_FR.UTF-8", "0x40c"}};
    for (const Locale& locale : locales) {
        SCOPED_TRACE(locale.lcAll);
        ChildRun run = RunUnderLocale(locale.lcAll, "Catalogue/DefaultTrack.*:DefaultOfThisLocale.*");
        ASSERT_TRUE(run.finished) << run.error;
        EXPECT_EQ(locale.lcid, PropertyOf(run.xml, "user_lcid"));
        EXPECT_EQ(std::to_string(1 + sizeof kDefaults / sizeof kDefaults[0]), AttributeOf(run.xml, "tests"));
        EXPECT_EQ("0", AttributeOf(run.xml, "failures"));
        EXPECT_EQ("0", AttributeOf(run.xml, "errors"));
        EXPECT_EQ(0, CountOf(run.xml, "<skipped")) << run.xml;
        EXPECT_EQ(0, CountOf(run.xml, "<failure")) << run.xml;
    }
}

// Reports the locale the run had, for the parent above.
TEST(DefaultOfThisLocale, UserLocale)
{
    ::testing::Test::RecordProperty("user_lcid", Hex(UserLocale()));
}

// ---- LanguageToLcid ----

struct LookupCase {
    const char* text;
    LCID expected;
};

const LookupCase kLookups[] = {
    {"0x409", 0x409},
    {"0x40c", 0x40C},
    {"0x40C", 0x40C},
    {"0x", 0},
    {"0x407 German", 0x407},
    {"0xFFFFFFFFF", 0xFFFFFFFF},
    {"", 0},
    {"Eng", LANG_ENGLISH},
    {"english", LANG_ENGLISH},
    {"English (United Kingdom)", LANG_ENGLISH},
    {"Deutsch", LANG_GERMAN},
    {"GERMAN", LANG_GERMAN},
    {"Fran\xe7" "ais", LANG_FRENCH},
    {"0X409", 0x3FF},
    {"Audio Track 1", 0x3FF},
    {"Zzzz", 0x3FF},
    // Question marks are what the code page makes of text it cannot hold;
    // they name no language.
    {"???", 0x3FF},
};

TEST(LanguageToLcid, Table)
{
    for (const LookupCase& c : kLookups)
        EXPECT_EQ(c.expected, LanguageToLcid(c.text)) << "'" << c.text << "'";
    EXPECT_EQ(0u, LanguageToLcid(nullptr));
}

// Whether one of the language's names, as the system code page holds it
// whole, begins with the letter in either case.
bool NameBeginsWith(LCID id, char letter)
{
    for (LCTYPE kind : {LOCALE_SNATIVELANGNAME, LOCALE_SENGLANGUAGE, LOCALE_SLANGUAGE}) {
        WCHAR wide[260];
        char name[260];
        BOOL lossy = FALSE;
        if (GetLocaleInfoW(id, kind, wide, 260) < 2 ||
            WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof name, nullptr, &lossy) < 2 || lossy)
            continue;
        if ((name[0] | 0x20) == (letter | 0x20))
            return true;
    }
    return false;
}

// A single letter gives the lowest identifier one of whose names begins with
// it, in either case.
TEST(LanguageToLcid, SingleLetter)
{
    for (char letter : {'e', 'G', 'f', 'x'}) {
        const char text[] = {letter, '\0'};
        LCID found = LanguageToLcid(text);
        SCOPED_TRACE(text);
        if (found == 0x3FF && !NameBeginsWith(0x3FF, letter)) {
            for (LCID id = 1; id < 0x3FF; ++id)
                EXPECT_FALSE(NameBeginsWith(id, letter)) << Hex(id);
            continue;
        }
        EXPECT_TRUE(NameBeginsWith(found, letter)) << Hex(found);
        for (LCID id = 1; id < found; ++id)
            EXPECT_FALSE(NameBeginsWith(id, letter)) << Hex(id);
        const char other[] = {static_cast<char>(letter ^ 0x20), '\0'};
        EXPECT_EQ(found, LanguageToLcid(other));
    }
}

// ---- One code page for every name ----

// Names the platform gives that no lookup of a name can give back, and why.
struct NameException {
    LCID lcid;
    const char* reason;
};

// A variant of a language whose names carry another script or region: the
// lookup, which compares beginnings, cannot tell them apart.
const char kVariant[] =
    "a script or regional variant; every name of its primary language carries another script or region";
const NameException kNameExceptions[] = {
    {0x0404, kVariant}, {0x0C04, kVariant}, {0x1004, kVariant}, {0x1404, kVariant},  // Chinese
    {0x141A, kVariant}, {0x201A, kVariant},                                          // Bosnian
    {0x181A, kVariant}, {0x1C1A, kVariant}, {0x241A, kVariant}, {0x281A, kVariant},  // Serbian
    {0x2C1A, kVariant}, {0x301A, kVariant},
    {0x103B, kVariant}, {0x143B, kVariant}, {0x183B, kVariant}, {0x1C3B, kVariant},  // Sami
    {0x203B, kVariant}, {0x243B, kVariant},
    {0x0459, kVariant}, {0x0467, kVariant}, {0x0814, kVariant}, {0x082C, kVariant},
    {0x082E, kVariant}, {0x0843, kVariant}, {0x0846, kVariant}, {0x0860, kVariant},
    {0x0C51, "Dzongkha has the primary language of Tibetan, whose names it does not share"},
    {0x004C, "Malay (0x3E), the lower identifier, begins the name Malayalam"},
    {0x044C, "Malay (0x3E), the lower identifier, begins the name Malayalam"},
    {0x008C, "the platform names Dari Persian, which is the name of 0x29"},
    {0x048C, "the platform names Dari Persian, which is the name of 0x29"},
    {0x006C, "Sesotho (0x30), the lower identifier, begins the native name Sesotho sa Leboa"},
};

const char* ExceptionFor(LCID lcid)
{
    for (const NameException& e : kNameExceptions)
        if (e.lcid == lcid)
            return e.reason;
    return nullptr;
}

// The display name of every known language, as a track named "0x..." shows
// it, looks up to an identifier of the same primary language: a shown name
// given back as a track's name (in a settings file, a tag or through the
// control interface) keeps its language.
TEST(ShownLanguageNames, LookUpToTheirOwnLanguage)
{
    int names = 0;
    for (LCID lcid : KnownLanguages()) {
        std::string shown = DisplayName(lcid);
        if (shown.empty())
            continue;
        ++names;
        // Its stand-ins for what the code page lacks would match anything
        // else it lacks, so the lookup takes no such name (Maori's macron
        // under code pages other than 1252, for instance).
        char text[260];
        bool whole = false;
        LocaleText(lcid, LOCALE_SLANGUAGE, text, sizeof text, &whole);
        if (!whole)
            continue;
        LCID found = LanguageToLcid(shown.c_str());
        if (PRIMARYLANGID(LANGIDFROMLCID(found)) == PRIMARYLANGID(LANGIDFROMLCID(lcid)))
            continue;
        if (!ExceptionFor(lcid))
            ADD_FAILURE() << Hex(lcid) << " is shown as '" << shown << "', which looks up to " << Hex(found);
    }
    EXPECT_GT(names, 100);
    // The names the page offers are the same texts.
    char name[260];
    ASSERT_GT(LocaleText(0x407, LOCALE_SLANGUAGE, name, sizeof name), 0);
    EXPECT_EQ(DisplayName(0x407), name);
}

// Windows names languages in its own display language, Wine always in
// English; the native names, each in its own language, stand in for such
// names here. Under every code page the module takes them in the system's
// code page, which is not the one the plain ANSI call converts with, and
// every name that code page holds whole looks up to its own language.
TEST(LocaleNamesInTheSystemCodePage, NativeNamesStandInForLocalizedOnes)
{
    int holds = 0;
    int ownCodePageDiffers = 0;
    for (LCID id = 1; id <= 0x3FF; ++id) {
        char shown[260];
        bool whole = false;
        int length = LocaleText(id, LOCALE_SNATIVELANGNAME, shown, sizeof shown, &whole);
        char systemPage[260] = "";
        char ownPage[260] = "";
        GetLocaleInfoA(id, LOCALE_SNATIVELANGNAME | LOCALE_USE_CP_ACP, systemPage, sizeof systemPage);
        GetLocaleInfoA(id, LOCALE_SNATIVELANGNAME, ownPage, sizeof ownPage);
        EXPECT_STREQ(systemPage, shown) << Hex(id);
        if (length == 0)
            continue;
        if (strcmp(ownPage, systemPage) != 0)
            ++ownCodePageDiffers;
        if (!whole)
            continue;
        ++holds;
        LCID found = LanguageToLcid(shown);
        if (PRIMARYLANGID(LANGIDFROMLCID(found)) != id && !ExceptionFor(id))
            ADD_FAILURE() << Hex(id) << "'s native name '" << shown << "' looks up to " << Hex(found);
    }
    EXPECT_GT(holds, 10);
    // Otherwise the stand-in could not show the fault it stands in for.
    EXPECT_GT(ownCodePageDiffers, 0);
}

bool IsDoubleByteCodePage()
{
    CPINFO info = {};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2;
}

// Under a double-byte code page (the run below starts these under Japanese):
// no cut of ANSI text keeps a lead byte without its trail byte.
class DoubleByteCuts : public TrackCatalogue {
protected:
    void SetUp() override
    {
        if (!IsDoubleByteCodePage())
            GTEST_SKIP() << "code page " << GetACP() << " has one byte per character";
        TrackCatalogue::SetUp();
    }
};

TEST_F(DoubleByteCuts, TrackNamesEndOnAWholeCharacter)
{
    const std::string a258(258, 'a');
    const std::string hiragana = "\x82\xa0";  // U+3042 in code page 932
    const std::string longName = a258 + hiragana + "b";
    ASSERT_TRUE(settings_.Set("Audio_2", longName.c_str()));
    AddSource();
    ConnectTracks(2);
    ASSERT_HR(S_OK, Control()->SetTrackName(0, longName.c_str()));

    std::vector<std::wstring> names = InputNames();
    ASSERT_EQ(3u, names.size());
    char ansi[260];
    for (LONG i = 0; i < 2; ++i) {
        ASSERT_HR(S_OK, Control()->GetTrackName(i, ansi));
        EXPECT_EQ(a258, ansi) << "track " << i + 1;
    }
    EXPECT_EQ(Widen(a258), names[0]);
    // The wide name has room for the whole character.
    EXPECT_EQ(Widen(a258) + L"\u3042", names[1]);

    EXPECT_EQ(258, CopyAnsiText(ansi, longName.c_str(), sizeof ansi));
    EXPECT_EQ(a258, ansi);
    EXPECT_EQ(3, CopyAnsiText(ansi, (hiragana + "b").c_str(), 4));
    EXPECT_EQ(2, CopyAnsiText(ansi, (hiragana + "b").c_str(), 3));
    EXPECT_EQ(0, CopyAnsiText(ansi, hiragana.c_str(), 2));
    EXPECT_STREQ("", ansi);
}

// Reports the code page the run had, for the parent below.
TEST(CodePageOfThisRun, SystemCodePage)
{
    ::testing::Test::RecordProperty("acp", std::to_string(GetACP()));
}

// The name tables and the cuts once more under code pages that differ.
TEST(OtherCodePages, JapaneseRussianAndGreek)
{
    struct Locale {
        const char* lcAll;
        const char* codePage;
        bool doubleByte;
    };
    const Locale locales[] = {{"ja_JP.UTF-8", "932", true}, {"ru_RU.UTF-8", "1251", false},
                              {"el_GR.UTF-8", "1253", false}};
    for (const Locale& locale : locales) {
        SCOPED_TRACE(locale.lcAll);
        ChildRun run = RunUnderLocale(locale.lcAll, "ShownLanguageNames.*:LocaleNamesInTheSystemCodePage.*:"
                                                    "DoubleByteCuts.*:CodePageOfThisRun.*");
        ASSERT_TRUE(run.finished) << run.error;
        EXPECT_EQ(locale.codePage, PropertyOf(run.xml, "acp"));
        EXPECT_EQ("4", AttributeOf(run.xml, "tests"));
        EXPECT_EQ("0", AttributeOf(run.xml, "failures"));
        EXPECT_EQ("0", AttributeOf(run.xml, "errors"));
        EXPECT_EQ(0, CountOf(run.xml, "<failure")) << run.xml;
        EXPECT_EQ(locale.doubleByte ? 0 : 1, CountOf(run.xml, "<skipped")) << run.xml;
    }
}

}  // namespace
}  // namespace qxtest
