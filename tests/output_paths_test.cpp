// Where a run's files may go, told before the run: the frames' names, the clashes between
// the picture, the animation, the frames and standard output (by name, through links, and
// through a shell's redirection), terminals, the folders the run makes, and an earlier
// run's frames; and the links followed as the file writer follows them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_writer.h"
#include "platform/output_paths.h"

namespace {

// A folder of its own for each test, removed after it.
class OutputPathsTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "wd-output-paths-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string At(const std::string& name) const { return (root_ / name).string(); }
    void Make(const std::string& name) const
    {
        std::filesystem::create_directories(std::filesystem::path(At(name)).parent_path());
        std::ofstream(At(name)) << "old";
    }
    void Link(const std::string& name, const std::string& target) const
    {
        std::filesystem::create_symlink(target, At(name));
    }

    std::filesystem::path root_;
};

// Standard output sent to `path` while alive, as a shell's `> path` sends it.
class RedirectedStandardOutput {
public:
    explicit RedirectedStandardOutput(const std::string& path)
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(file, STDOUT_FILENO);
        close(file);
    }
    ~RedirectedStandardOutput()
    {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    RedirectedStandardOutput(const RedirectedStandardOutput&) = delete;
    RedirectedStandardOutput& operator=(const RedirectedStandardOutput&) = delete;

private:
    int saved_ = -1;
};

// 'name', as the refusals quote a name.
std::string Quoted(const std::string& name) { return std::string(1, '\'').append(name).append(1, '\''); }

} // namespace

TEST(OutputPaths, FrameNames)
{
    EXPECT_EQ(FrameName(0), "frame-00000.png");
    EXPECT_EQ(FrameName(123456), "frame-123456.png");
    EXPECT_EQ(FramePath("frames", 3), "frames/frame-00003.png");
    EXPECT_EQ(FramePath("frames/", 3), "frames/frame-00003.png");
    EXPECT_EQ(FramePath("/", 3), "/frame-00003.png");
    EXPECT_TRUE(NamesAFile("out.png"));
    EXPECT_FALSE(NamesAFile(kStandardOutputName));
    EXPECT_FALSE(NamesAFile(""));
}

TEST_F(OutputPathsTest, ThePictureAndTheAnimationAreNeitherAFrameNorOneFile)
{
    Make("frames/frame-00002.png");
    Link("frames/frame-00003.png", At("elsewhere.png"));   // a frame there, leading out
    Link("to-a-frame.png", At("frames/frame-00004.png"));  // to a frame not made yet
    Link("loop.png", At("loop.png"));
    const std::string frames = At("frames");
    const struct {
        OutputPaths paths;
        std::string clash;   // empty: none
    } cases[] = {
        {{At("out.png"), At("dance.webp"), frames, 5}, ""},
        {{At("frames/frame-00005.png"), "", frames, 5},
         Quoted(At("frames/frame-00005.png")) + " is one of the frames: OUTPUT.png must be another file."},
        // Beyond the run's last frame, a frame's name is any file's.
        {{At("frames/frame-00006.png"), "", frames, 5}, ""},
        // Somebody else's name in the folder is no frame.
        {{At("frames/frame-005.png"), "", frames, 5}, ""},
        {{At("frames/../frames/frame-00001.png"), "", frames, 5},
         Quoted(At("frames/../frames/frame-00001.png")) + " is one of the frames: OUTPUT.png must be another file."},
        {{"", At("to-a-frame.png"), frames, 5},
         Quoted(At("to-a-frame.png")) + " is one of the frames: --animation must be another file."},
        {{At("elsewhere.png"), "", frames, 5},
         Quoted(At("elsewhere.png")) + " is one of the frames: OUTPUT.png must be another file."},
        {{At("elsewhere.png"), "", frames, 2}, ""},
        {{At("same"), At("same"), "", 0},
         Quoted(At("same")) + " is the animation's file too: OUTPUT.png and --animation must be two files."},
        // A device both may share.
        {{"/dev/null", "/dev/null", "", 0}, ""},
        // A loop of links is for the writer to refuse.
        {{At("loop.png"), "", frames, 5}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputPathsClash(c.paths), c.clash) << c.paths.output << " " << c.paths.animation;
}

TEST_F(OutputPathsTest, StandardOutputIsNoFileTheRunReplaces)
{
    Make("frames/frame-00001.png");
    Make("dance.webp");
    const std::string frames = At("frames");
    const struct {
        std::string redirectedTo;
        OutputPaths paths;
        std::string clash;
    } cases[] = {
        {"frames/frame-00001.png", {"-", "", frames, 3},
         "Standard output is one of the frames: OUTPUT.png must be another file."},
        {"frames/frame-00001.png", {"", "-", frames, 3},
         "Standard output is one of the frames: --animation must be another file."},
        {"frames/frame-00001.png", {"-", "", frames, 0}, ""},
        {"dance.webp", {"-", At("dance.webp"), "", 0},
         "Standard output is the animation's file too: OUTPUT.png and --animation must be two files."},
        {"dance.webp", {At("dance.webp"), "-", "", 0},
         Quoted(At("dance.webp")) + " is the animation's file too: OUTPUT.png and --animation must be two files."},
        {"other.png", {"-", At("dance.webp"), frames, 3}, ""},
    };
    for (const auto& c : cases) {
        std::string clash;
        {
            const RedirectedStandardOutput redirected(At(c.redirectedTo));
            clash = OutputPathsClash(c.paths);
        }
        EXPECT_EQ(clash, c.clash) << "> " << c.redirectedTo;
    }
}

TEST_F(OutputPathsTest, PictureDataNeverGoesToATerminal)
{
    EXPECT_FALSE(WritesToTerminal({"/dev/null", "", "", 0}));
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
        GTEST_SKIP() << "no pseudo-terminal to be had";
    const std::string name = ptsname(terminal);
    EXPECT_TRUE(WritesToTerminal({"", name, "", 0}));
    EXPECT_TRUE(WritesToTerminal({name, "", "", 0}));
    // A frame of the run that leads to one, but not a frame beyond its last.
    std::filesystem::create_directories(At("frames"));
    Link("frames/frame-00002.png", name);
    EXPECT_TRUE(WritesToTerminal({"", "", At("frames"), 2}));
    EXPECT_FALSE(WritesToTerminal({"", "", At("frames"), 1}));
    {
        const RedirectedStandardOutput redirected(name);
        EXPECT_TRUE(WritesToTerminal({"-", "", "", 0}));
        EXPECT_FALSE(WritesToTerminal({At("out.png"), "", "", 0}));
    }
    close(terminal);
}

TEST_F(OutputPathsTest, FoldersTheRunMakes)
{
    Make("there/file");
    const std::string frames = At("new/deeper/frames");
    EXPECT_TRUE(InFoldersTheRunMakes({At("new/out.png"), "", frames, 0}, At("new/out.png")));
    EXPECT_TRUE(InFoldersTheRunMakes({At("new/deeper/out.png"), "", frames, 0}, At("new/deeper/out.png")));
    EXPECT_FALSE(InFoldersTheRunMakes({At("there/out.png"), "", frames, 0}, At("there/out.png")));
    EXPECT_FALSE(InFoldersTheRunMakes({At("other/out.png"), "", frames, 0}, At("other/out.png")));
    EXPECT_FALSE(InFoldersTheRunMakes({At("new/out.png"), "", "", 0}, At("new/out.png")));
}

TEST_F(OutputPathsTest, AnEarlierRunsLaterFrames)
{
    EXPECT_EQ(FindLaterFrames({"", "", At("none"), 3}).count, 0u);
    for (const char* name :
         {"frame-00000.png", "frame-00003.png", "frame-00004.png", "frame-00009.png", "frame-010.png"})
        Make(std::string("frames/") + name);
    std::filesystem::create_directories(At("frames/frame-00012.png"));   // a folder is no frame
    Link("frames/frame-00007.png", At("frames/frame-00000.png"));        // a link to a file is
    Link("frames/frame-00008.png", At("missing.png"));                   // a broken one is not
    const LaterFrames later = FindLaterFrames({"", "", At("frames"), 3});
    EXPECT_EQ(later.count, 3u);
    EXPECT_EQ(later.first, 4u);
    EXPECT_EQ(later.last, 9u);
    EXPECT_EQ(FindLaterFrames({"", "", At("frames"), 9}).count, 0u);
}

TEST_F(OutputPathsTest, LinksAreFollowedAsTheWriterFollowsThem)
{
    Make("file.png");
    Link("a", At("b"));
    Link("b", "file.png");   // relative to its own folder
    Link("to-new", At("new.png"));
    Link("loop", At("loop"));
    EXPECT_EQ(FollowLinks(At("a")), At("file.png"));
    EXPECT_EQ(FollowLinks(At("to-new")), At("new.png"));
    EXPECT_EQ(FollowLinks(At("missing")), At("missing"));
    EXPECT_EQ(FollowLinks(At("loop")), std::nullopt);
    // /dev/stdout names an open file: followed to /proc, not beyond.
    const std::optional<std::string> stdoutLink = FollowLinks("/dev/stdout");
    ASSERT_TRUE(stdoutLink);
    EXPECT_EQ(stdoutLink->rfind("/proc/", 0), 0u) << *stdoutLink;
}
