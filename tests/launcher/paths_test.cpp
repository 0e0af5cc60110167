/*
 * Exercises the path helpers on which unpacking and backups depend: which archive names are
 * accepted, how slashes are normalised, how folders are made and how a free backup name is found.
 * The first two groups are pure string checks; the rest work on real folders from Test_TempDir,
 * because links and blocking files can only be shown on disk. Refusals arrive as a Stop exception,
 * and where the text matters the tests compare it word for word.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "launcher/paths.h"
#include "launcher/stop.h"
#include "support/test_support.h"

namespace {
namespace fs = std::filesystem;

struct ZipCase {
    std::string path;
    bool allowFolder;
    bool valid;
    std::string after;  // the caller's text afterwards
};
void PrintTo(const ZipCase &c, std::ostream *os) { *os << "'" << c.path << "' folder=" << c.allowFolder; }

class ZipPath : public testing::TestWithParam<ZipCase> {};

TEST_P(ZipPath, AcceptsOnlySafeRelativePaths) {
    const ZipCase &c = GetParam();
    std::string path = c.path;
    // The call may rewrite its argument, so it gets a copy of the const parameter. The rewritten
    // text is compared only for accepted names; rejected cases leave `after` empty and unread.
    EXPECT_EQ(valid_zip_relative_path(path, c.allowFolder), c.valid);
    if (c.valid) {
        EXPECT_EQ(path, c.after);
    }
}

// The length limit lies between 500 and 501 bytes. The name with a NUL is built with an explicit
// length of 3, since the literal alone would end at "a" and be a valid name.
INSTANTIATE_TEST_SUITE_P(
    Members, ZipPath,
    testing::Values(ZipCase{"a/../b", true, false, ""}, ZipCase{"a//b", true, false, ""},
                    ZipCase{"/a", true, false, ""}, ZipCase{"a:b", true, false, ""}, ZipCase{"..", true, false, ""},
                    ZipCase{"./a", true, false, ""}, ZipCase{"a/.", true, false, ""}, ZipCase{"", true, false, ""},
                    ZipCase{"a\\..\\b", true, false, ""}, ZipCase{"\\a", true, false, ""},
                    ZipCase{std::string("a\nb"), true, false, ""}, ZipCase{std::string("a\0b", 3), true, false, ""},
                    ZipCase{std::string(501, 'x'), true, false, ""},
                    ZipCase{std::string(500, 'x'), false, true, std::string(500, 'x')},
                    ZipCase{"a\\b", false, true, "a/b"}, ZipCase{"textures/", true, true, "textures"},
                    ZipCase{"textures/", false, false, ""}, ZipCase{"/", true, false, ""},
                    ZipCase{"...", false, true, "..."}, ZipCase{"a/b.c/d", false, true, "a/b.c/d"}),
    [](const testing::TestParamInfo<ZipCase> &info) { return "Case" + std::to_string(info.index); });

TEST(NormalizedPath, SlashesOnlyWithoutTrailingOnes) {
    // Trailing slashes go only while something is left before them: "a\b//" becomes "a/b", but
    // "//" stops at "/" and does not become empty.
    const std::pair<std::string, std::string> cases[] = {
        {"textures\\", "textures"}, {"/", "/"}, {"a\\b//", "a/b"}, {"", ""}, {"//", "/"}, {"a", "a"}};
    for (const auto &[in, out] : cases) EXPECT_EQ(normalized_path(in), out) << in;
}

TEST(EnsureDirectories, MakesEveryFolderAndNamesWhatBlocksIt) {
    std::string dir = Test_TempDir("ensure_dirs");
    ensure_directories(dir + "\\one\\two//three/");
    EXPECT_TRUE(fs::is_directory(dir + "/one/two/three"));
    ensure_directories(dir + "/one/two");  // already there

    Test_WriteFile(dir + "/one/file", "x");
    try {
        ensure_directories(dir + "/one/file/below");
        ADD_FAILURE() << "a file did not block";
    } catch (const Stop &e) {
        // The message names the component in the way, one/file, and not the deeper folder that was
        // asked for.
        EXPECT_EQ(std::string(e.what()), "A file blocks the required directory " + dir + "/one/file.");
    }
}

// Below a root, a link among the folders is refused (the root itself may be one); so is a backup
// folder reached through one.
TEST(EnsureDirectories, WithinARootNoLinkIsFollowed) {
    const std::string real = Test_TempDir("ensure_within"), elsewhere = Test_TempDir("ensure_within_elsewhere");
    const std::string root = Test_TempDir("ensure_within_root") + "/link/";
    // The link is created under the name without its trailing slash, while `root` keeps the slash
    // for the calls below.
    fs::create_directory_symlink(real, root.substr(0, root.size() - 1));
    ensure_directories_within(root, "RODA/fonts//deep");
    EXPECT_TRUE(fs::is_directory(real + "/RODA/fonts/deep"));
    fs::create_directory_symlink(elsewhere, real + "/RODA/textures");
    // The link is refused both as the last component and as one on the way, with the same message.
    for (const char *relative : {"RODA/textures", "RODA/textures/x"}) {
        try {
            ensure_directories_within(root, relative);
            ADD_FAILURE() << relative << ": a link was followed";
        } catch (const Stop &e) {
            EXPECT_EQ(std::string(e.what()), "A link blocks the required directory " + root + "RODA/textures.");
        }
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::create_directories(real + "/mko");
    fs::create_directory_symlink(elsewhere, real + "/mko/setup");
    EXPECT_THROW(unique_backup_path(root, "RODA/textures/x.png", "roda-v1.2-originals"), Stop);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(UniqueBackupPath, NeverReplacesAnEarlierBackup) {
    std::string root = Test_TempDir("backup_path") + "/";
    std::string folder = root + "mko/setup/textures/";
    EXPECT_EQ(unique_backup_path(root, "x.png", "textures"), folder + "x.png");
    EXPECT_TRUE(fs::is_directory(folder));
    Test_WriteFile(folder + "x.png", "0");
    for (int n = 1; n <= 3; n++) Test_WriteFile(folder + "x.png.backup-" + std::to_string(n), "n");
    // Suffixes 1 to 3 are taken, so the first free one is 4.
    EXPECT_EQ(unique_backup_path(root, "x.png", "textures"), folder + "x.png.backup-4");
    // A dangling link is something in the way too.
    fs::create_symlink(root + "nowhere", folder + "x.png.backup-4");
    EXPECT_EQ(unique_backup_path(root, "x.png", "textures"), folder + "x.png.backup-5");

    // With the link at 4, every suffix up to 999 is now taken and the search has to give up.
    for (int n = 5; n <= 999; n++) Test_WriteFile(folder + "x.png.backup-" + std::to_string(n), "n");
    // The inner handler checks the text and rethrows, so that EXPECT_THROW still sees the Stop.
    EXPECT_THROW(
        {
            try {
                unique_backup_path(root, "x.png", "textures");
            } catch (const Stop &e) {
                EXPECT_EQ(std::string(e.what()), "Could not choose a safe backup path for x.png.");
                throw;
            }
        },
        Stop);
}
}  // namespace
