/*
 * Drives the language editor's argument parsing and its whole run against files held in memory, so
 * no disk is touched and the bytes can be compared afterwards. A test builds an AVI, hands the
 * vector of its bytes to ScriptedOpener and calls RunEditor with a path the opener never sees; the
 * opener fails as scripted, then gives out a MemoryFile over the same vector. That vector is both
 * input and result, so it must outlive the opener and its files. The checks look at the exit code,
 * fragments of the message, the counts of opens and pauses, and the bytes.
 */
#include "tools/qxavilng/EditorRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/kit/TwoLanguageMovie.h"
#include "tools/avi/AviWriter.h"
#include "tools/qxavilng/EditorArguments.h"

namespace {

using avilng::OpenFailure;

TEST(EditorArguments, Identifiers)
{
    struct IdCase {
        const char* text;
        bool valid;
        uint32_t value;
    };
    // Signed and unsigned 32-bit notation are both taken: a minus wraps modulo 2^32, so "-1" gives
    // 0xFFFFFFFF and "-2147483648" gives 0x80000000. One step past either end, 4294967296 or
    // -2147483649, is refused rather than wrapped.
    const IdCase cases[] = {
        {"0", true, 0},
        {"9", true, 9},
        {"1033", true, 1033},
        {"+12", true, 12},
        {"-1", true, 0xFFFFFFFFu},
        {"4294967295", true, 0xFFFFFFFFu},
        {"-2147483648", true, 0x80000000u},
        {"00001031", true, 1031},
        {"", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {" 9", false, 0},
        {"9 ", false, 0},
        {"12a", false, 0},
        {"0x409", false, 0},
        {"1.5", false, 0},
        {"--1", false, 0},
        {"4294967296", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999999", false, 0},
        {"\xd9\xa1", false, 0},   // an Arabic-Indic digit one, in UTF-8
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // 77 is no case's value, so finding it afterwards proves that a refused text leaves the
        // output untouched.
        uint32_t value = 77;
        EXPECT_EQ(c.valid, avilng::ParseIdentifier(c.text, &value));
        EXPECT_EQ(c.valid ? c.value : 77u, value);
    }
}

TEST(EditorArguments, DefaultThenTracks)
{
    avilng::EditorRequest request;
    std::string error;
    // The first number is the default and the rest are the tracks in order, which is why 12 may
    // appear twice.
    ASSERT_TRUE(avilng::ParseEditorNumbers({"12", "9", "12"}, &request, &error));
    EXPECT_EQ(12u, request.defaultId);
    EXPECT_EQ((std::vector<uint32_t>{9, 12}), request.trackIds);

    // The same request is used again on purpose: the tracks 9 and 12 of the call before must be
    // gone.
    ASSERT_TRUE(avilng::ParseEditorNumbers({"0"}, &request, &error));
    EXPECT_TRUE(request.trackIds.empty());

    EXPECT_FALSE(avilng::ParseEditorNumbers({}, &request, &error));
    EXPECT_NE(std::string::npos, error.find("default")) << error;
    EXPECT_FALSE(avilng::ParseEditorNumbers({"12", "9", "x"}, &request, &error));
    // Tracks are numbered from 1 in messages. The "x" has index 2 in the list, and as index 0 is
    // the default it is track 2.
    EXPECT_NE(std::string::npos, error.find("track 2")) << error;
}

// A file in memory behind an opener that fails as the test asks.
class MemoryFile : public avilng::ByteFile {
public:
    explicit MemoryFile(std::vector<uint8_t>* bytes) : m_bytes(bytes) {}
    bool Size(uint64_t* size) override
    {
        *size = m_bytes->size();
        return true;
    }
    bool ReadAt(uint64_t offset, void* buffer, size_t bytes) override
    {
        // Comparing with what is left after the offset avoids the sum offset + bytes, which could
        // wrap around and pass.
        if (offset > m_bytes->size() || bytes > m_bytes->size() - offset)
            return false;
        std::memcpy(buffer, m_bytes->data() + offset, bytes);
        return true;
    }
    bool WriteAt(uint64_t offset, const void* data, size_t bytes) override
    {
        // A write has to fit in the existing bytes; the vector never grows, so an edit that needed
        // a longer file would fail here.
        if (offset > m_bytes->size() || bytes > m_bytes->size() - offset)
            return false;
        std::memcpy(m_bytes->data() + offset, data, bytes);
        return true;
    }

private:
    std::vector<uint8_t>* m_bytes;
};

// Stands in for the system's file opening and for waiting, and counts both, so retries can be
// checked exactly and without delay.
class ScriptedOpener : public avilng::FileOpener {
public:
    explicit ScriptedOpener(std::vector<uint8_t>* bytes) : m_bytes(bytes) {}

    // The failures of the first opens, in turn; later opens succeed.
    std::vector<OpenFailure> failures;
    // Counts attempts, the failed ones included.
    int opens = 0;
    int pauses = 0;

    OpenFailure Open(std::unique_ptr<avilng::ByteFile>* file, std::string* detail) override
    {
        // The count before this open is the index of its failure: with three failures scripted,
        // opens 0 to 2 fail and open 3 succeeds.
        size_t attempt = static_cast<size_t>(opens++);
        if (attempt < failures.size()) {
            *detail = "system words";
            return failures[attempt];
        }
        // Each successful open gets a new MemoryFile over the same bytes, so what one run saves
        // the next one sees.
        file->reset(new MemoryFile(m_bytes));
        return OpenFailure::None;
    }
    void Pause(std::chrono::milliseconds) override { ++pauses; }

private:
    std::vector<uint8_t>* m_bytes;
};

std::vector<uint8_t> TwoTrackMovie(bool hasVideo)
{
    return avi::BuildAvi(qxtest::TwoLanguageMovie(0.2, hasVideo));
}

// Five attempts are enough to tell giving up from succeeding late.
const avilng::EditorTiming kQuickTiming{5, std::chrono::milliseconds(0)};

TEST(EditorRun, SavesAndSaysWhat)
{
    std::vector<uint8_t> bytes = TwoTrackMovie(true);
    ASSERT_FALSE(bytes.empty());
    ScriptedOpener opener(&bytes);
    // The default is 12 and the tracks are 9 and 12, which the message shows as four hex digits
    // each: 0x0009 0x000c.
    avilng::EditorOutcome outcome = avilng::RunEditor("D:\\film.avi", {"12", "9", "12"}, opener, kQuickTiming);
    EXPECT_EQ(avilng::kExitSaved, outcome.exitCode);
    EXPECT_NE(std::string::npos, outcome.message.find("D:\\film.avi")) << outcome.message;
    EXPECT_NE(std::string::npos, outcome.message.find("0x0009 0x000c")) << outcome.message;
    EXPECT_NE(std::string::npos, outcome.message.find("saved")) << outcome.message;
    EXPECT_FALSE(outcome.hasNotes) << outcome.message;
    EXPECT_EQ(1, opener.opens);

    // Tracks that matched no language are saved as having none, and said so.
    ScriptedOpener again(&bytes);
    // The bytes already hold the languages saved above, so this also covers editing a file a
    // second time. 1023 is stored as 0.
    outcome = avilng::RunEditor("D:\\film.avi", {"1023", "1023", "12"}, again, kQuickTiming);
    EXPECT_EQ(avilng::kExitSaved, outcome.exitCode);
    EXPECT_NE(std::string::npos, outcome.message.find("0x0000 0x000c, default language 0x0000")) << outcome.message;
    // The words read back are the default's 0, then the tracks' 0 and 12.
    EXPECT_EQ((std::vector<uint16_t>{0, 0, 12}), qxtest::LanguageWords(bytes));
}

TEST(EditorRun, NotesWhatCannotBeStored)
{
    std::vector<uint8_t> noVideo = TwoTrackMovie(false);
    ScriptedOpener opener(&noVideo);
    avilng::EditorOutcome outcome = avilng::RunEditor("a.avi", {"12", "9", "12"}, opener, kQuickTiming);
    EXPECT_EQ(avilng::kExitSaved, outcome.exitCode);
    EXPECT_NE(std::string::npos, outcome.message.find("no video stream")) << outcome.message;
    EXPECT_NE(std::string::npos, outcome.message.find("0x0009 0x000c; saved")) << outcome.message;
    // The tracks are saved all the same; the missing video stream costs a note, not the exit code.
    EXPECT_TRUE(outcome.hasNotes);

    // Stream headers pushed past the first 4096 bytes: the switcher reads them
    // back too, so nothing is noted.
    avi::Movie movie;
    movie.seconds = 0.2;
    // One audio stream, to agree with the numbers below: a default and one track.
    movie.audio.resize(1);
    movie.junkBeforeHeaders = 5000;
    std::vector<uint8_t> late = avi::BuildAvi(movie);
    ScriptedOpener lateOpener(&late);
    outcome = avilng::RunEditor("b.avi", {"0", "9"}, lateOpener, kQuickTiming);
    EXPECT_EQ(avilng::kExitSaved, outcome.exitCode);
    EXPECT_EQ(std::string::npos, outcome.message.find("4096")) << outcome.message;
}

TEST(EditorRun, RefusalsGiveTheirExitCodeAndLeaveTheFile)
{
    // One way to be refused: what goes in, and the exit code and words that must come out. 'opens'
    // is false where the numbers are rejected before the file is opened at all.
    struct RefusalCase {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> numbers;
        OpenFailure failure;
        int exitCode;
        const char* says;
        bool opens;
    };
    const std::vector<uint8_t> movie = TwoTrackMovie(true);
    const RefusalCase cases[] = {
        {"no such file", movie, {"1", "2", "3"}, OpenFailure::NotFound, avilng::kExitNotFound, "no such file", true},
        {"read-only", movie, {"1", "2", "3"}, OpenFailure::ReadOnly, avilng::kExitNotWritable, "read-only", true},
        {"denied", movie, {"1", "2", "3"}, OpenFailure::Denied, avilng::kExitNotWritable, "denied", true},
        {"a folder", movie, {"1", "2", "3"}, OpenFailure::NotAFile, avilng::kExitNotWritable, "not a file", true},
        {"cannot open", movie, {"1", "2", "3"}, OpenFailure::Other, avilng::kExitIoError, "cannot be opened", true},
        {"not an AVI", std::vector<uint8_t>(5000, 'x'), {"1", "2", "3"}, OpenFailure::None, avilng::kExitNotAvi,
         "not a valid AVI", true},
        {"count", movie, {"1", "2"}, OpenFailure::None, avilng::kExitCountMismatch, "2 audio stream(s), but 1", true},
        {"bad number", movie, {"1", "2", "three"}, OpenFailure::None, avilng::kExitUsage, "\"three\"", false},
        {"no numbers", movie, {}, OpenFailure::None, avilng::kExitUsage, "usage:", false},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy for each case, because the editor works on the vector it is given and the case's
        // own bytes are the reference to compare with.
        std::vector<uint8_t> bytes = c.bytes;
        ScriptedOpener opener(&bytes);
        if (c.failure != OpenFailure::None)
            opener.failures.push_back(c.failure);
        avilng::EditorOutcome outcome = avilng::RunEditor("film.avi", c.numbers, opener, kQuickTiming);
        EXPECT_EQ(c.exitCode, outcome.exitCode);
        EXPECT_NE(std::string::npos, outcome.message.find(c.says)) << outcome.message;
        EXPECT_EQ(c.opens ? 1 : 0, opener.opens);
        // Only a file in use is worth waiting for; these failures end the run at the first
        // attempt.
        EXPECT_EQ(0, opener.pauses);
        EXPECT_EQ(c.bytes, bytes);
        // A usage error comes before any file is opened, so its message need not speak of the
        // file's state.
        if (c.exitCode != avilng::kExitUsage) {
            EXPECT_NE(std::string::npos, outcome.message.find("not changed")) << outcome.message;
        }
    }
}

TEST(EditorRun, FileInUseIsTriedAgainForAWhile)
{
    // The player that asked to save may still be closing the file.
    std::vector<uint8_t> bytes = TwoTrackMovie(true);
    ScriptedOpener released(&bytes);
    // Three failures, then success on the fourth open, within the five attempts allowed. Each
    // failure is followed by one pause.
    released.failures = {OpenFailure::InUse, OpenFailure::InUse, OpenFailure::InUse};
    EXPECT_EQ(avilng::kExitSaved, avilng::RunEditor("a.avi", {"7", "7", "7"}, released, kQuickTiming).exitCode);
    EXPECT_EQ(4, released.opens);
    EXPECT_EQ(3, released.pauses);

    const std::vector<uint8_t> original = TwoTrackMovie(true);
    std::vector<uint8_t> held = original;
    ScriptedOpener never(&held);
    // Ten failures are more than the five attempts, so the run must end by its own limit and not
    // because the script ran out.
    never.failures.assign(10, OpenFailure::InUse);
    avilng::EditorOutcome outcome = avilng::RunEditor("a.avi", {"7", "7", "7"}, never, kQuickTiming);
    EXPECT_EQ(avilng::kExitInUse, outcome.exitCode);
    EXPECT_NE(std::string::npos, outcome.message.find("in use")) << outcome.message;
    EXPECT_EQ(kQuickTiming.inUseAttempts, never.opens);
    // There is no pause after the last attempt, as nothing would follow it: five opens, four
    // pauses.
    EXPECT_EQ(kQuickTiming.inUseAttempts - 1, never.pauses);
    EXPECT_EQ(original, held);
}

}  // namespace
