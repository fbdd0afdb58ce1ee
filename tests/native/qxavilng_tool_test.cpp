// The native qxavilng tool, run as a program on real files: what it changes,
// and that every refusal leaves the file byte for byte as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/kit/TwoLanguageMovie.h"
#include "tools/avi/AviWriter.h"

extern char** environ;

namespace {

using qxtest::DifferingBytes;
using qxtest::LanguageWords;

struct ToolRun {
    int exitCode = -1;
    std::string output;   // standard output and error together
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::string text = ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qxavilng-test.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + m_dir + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
    }

    std::string PathOf(const std::string& name) const { return m_dir + "/" + name; }

    // A movie with a video stream (English) and two audio tracks (English, German).
    std::string WriteMovie(const std::string& name)
    {
        std::string path = PathOf(name);
        EXPECT_TRUE(avi::WriteAviFile(path, qxtest::TwoLanguageMovie(0.5)));
        return path;
    }

    // The tool from the bin folder, the test's working directory; no shell.
    ToolRun Run(const std::vector<std::string>& args)
    {
        std::string outPath = PathOf("tool-output.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> all = {"./qxavilng"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);

        ToolRun run;
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, "./qxavilng", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(0, spawned) << "qxavilng not beside the test";
        if (spawned != 0)
            return run;
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.output = ReadText(outPath);
        return run;
    }

    std::string m_dir;
};

TEST_F(ToolTest, SavesThePromptsLanguages)
{
    std::string path = WriteMovie("Film mit Ümlaut und Leerzeichen.avi");
    const std::vector<uint8_t> before = ReadBytes(path);
    ToolRun run = Run({path, "1031", "1036", "1031"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    const std::vector<uint8_t> after = ReadBytes(path);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ((std::vector<uint16_t>{0x409, 0x409, 0x407}), LanguageWords(before));
    EXPECT_EQ((std::vector<uint16_t>{0x407, 0x40C, 0x407}), LanguageWords(after));
    // 0x409 -> 0x407 and 0x409 -> 0x40c change one byte each; 0x407 -> 0x407 none.
    EXPECT_EQ(2u, DifferingBytes(before, after));
}

TEST_F(ToolTest, RefusalsLeaveTheFileByteForByte)
{
    std::string movie = WriteMovie("movie.avi");
    std::string notAvi = PathOf("notes.avi");
    std::ofstream(notAvi) << "Not a movie: a text file that has been given the name of one.";
    std::string folder = PathOf("folder.avi");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));

    struct RefusalCase {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    const RefusalCase cases[] = {
        {"no arguments", {}, 1, "file name is missing"},
        {"no default identifier", {movie}, 1, "default language identifier is missing"},
        {"not a number", {movie, "1031", "German", "1036"}, 1, "\"German\""},
        {"no such file", {PathOf("missing.avi"), "1", "2", "3"}, 2, "no such file"},
        {"a folder", {folder, "1", "2", "3"}, 3, "not a file"},
        {"not an AVI", {notAvi, "1", "2", "3"}, 5, "not a valid AVI"},
        {"one identifier too few", {movie, "1", "2"}, 6, "2 audio stream(s), but 1"},
        {"one identifier too many", {movie, "1", "2", "3", "4"}, 6, "but 3"},
    };
    const std::vector<uint8_t> movieBytes = ReadBytes(movie);
    const std::vector<uint8_t> notAviBytes = ReadBytes(notAvi);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run = Run(c.args);
        EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.says)) << run.output;
        EXPECT_EQ(movieBytes, ReadBytes(movie));
        EXPECT_EQ(notAviBytes, ReadBytes(notAvi));
    }
}

TEST_F(ToolTest, ReadOnlyFileIsRefusedEvenWhereItCouldBeWritten)
{
    std::string movie = WriteMovie("movie.avi");
    const std::vector<uint8_t> before = ReadBytes(movie);
    ASSERT_EQ(0, chmod(movie.c_str(), 0444));
    ToolRun run = Run({movie, "1", "2", "3"});
    EXPECT_EQ(3, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("read-only")) << run.output;
    EXPECT_EQ(before, ReadBytes(movie));
}

TEST_F(ToolTest, FileLockedByAnotherProgramIsRefused)
{
    std::string movie = WriteMovie("movie.avi");
    const std::vector<uint8_t> before = ReadBytes(movie);
    int fd = open(movie.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_LE(0, fd);
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    ToolRun run = Run({movie, "1", "2", "3"});
    close(fd);
    EXPECT_EQ(4, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("in use")) << run.output;
    EXPECT_EQ(before, ReadBytes(movie));
}

TEST_F(ToolTest, FileReleasedWhileTheToolWaitsIsSaved)
{
    std::string movie = WriteMovie("movie.avi");
    int fd = open(movie.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_LE(0, fd);
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    std::thread release([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        close(fd);
    });
    ToolRun run = Run({movie, "1031", "1036", "1031"});
    release.join();
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ((std::vector<uint16_t>{0x407, 0x40C, 0x407}), LanguageWords(ReadBytes(movie)));
}

}  // namespace
