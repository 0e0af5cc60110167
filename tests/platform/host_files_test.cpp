/*
 * Runs the disc file layer against real files in a temporary folder. Tests put files there with
 * the fixture's Write, then reach them by console name through the ADXF handle calls or by
 * relative path through the Port_File calls. Both routes share state that outlives a single call:
 * the cache of open host files, the partition folders, the environment switches and the last movie
 * path. Several tests therefore depend on the order of their steps. Where a lookup is meant to
 * fail, stderr is captured, either to check the message or to keep it out of the test output.
 */
#include <cstring>
#include <unistd.h>
#include <vector>

#include "file_env.h"
#include "port/console/disc.h"
#include "port/console/sce_cd.h"

namespace {
using HostFilesTest = FileEnvTest;

// Byte i is seed + 7 * i, wrapped to one char: 'a' gives 97, 104, 111 and so on.
std::string Bytes(size_t n, char seed) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; i++) s[i] = static_cast<char>(seed + i * 7);
    return s;
}

// For sizes that may be -1: the report of a missing file is swallowed. GoogleTest allows one
// stderr capture at a time, so don't call this while another is open.
long SizeQuiet(const std::string &rel) {
    ::testing::internal::CaptureStderr();
    long size = Port_FileSize(rel.c_str());
    ::testing::internal::GetCapturedStderr();
    return size;
}

TEST_F(HostFilesTest, ReadsWholeSectorsAndPadsTheLastWithZeros) {
    // One byte more than a sector, so the size rounds up to 2 sectors and the second is nearly all
    // padding.
    std::string content = Bytes(2049, 'a');
    Write("disc/DATA/A/B", content);
    ADXF f = ADXF_Open("a\\b;1");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->rel, "disc/DATA/A/B");
    EXPECT_EQ(ADXF_GetFsizeSct(f), 2);
    EXPECT_EQ(ADXF_GetStat(f), kAdxfStop);
    // Filled with 0xEE so that bytes the read leaves alone can be told from the zeros it writes.
    std::vector<u8> buf(5 * 2048, 0xEE);
    // Five sectors are asked for, but the count returned is what the file had, and nothing is
    // written past the second sector.
    EXPECT_EQ(ADXF_ReadNw(f, 5, buf.data()), 2);
    EXPECT_EQ(memcmp(buf.data(), content.data(), 2049), 0);
    for (size_t i = 2049; i < 4096; i++) ASSERT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[4096], 0xEE);
    EXPECT_EQ(ADXF_Tell(f), 2);
    EXPECT_EQ(ADXF_GetStat(f), kAdxfReadEnd);
    // At the end a further read gives 0 sectors and leaves the position at 2.
    EXPECT_EQ(ADXF_ReadNw(f, 5, buf.data()), 0);
    EXPECT_EQ(ADXF_Tell(f), 2);
    EXPECT_EQ(ADXF_Stop(f), 0);
    EXPECT_EQ(ADXF_GetStat(f), kAdxfStop);
    ADXF_Close(f);
    ADXF_Close(nullptr);
}

TEST_F(HostFilesTest, ReadsContinueFromThePosition) {
    std::string content = Bytes(3 * 2048, 'q');
    Write("disc/DATA/THREE.BIN", content);
    ADXF f = ADXF_Open("three.bin");
    std::vector<u8> buf(2048);
    EXPECT_EQ(ADXF_ReadNw(f, 1, buf.data()), 1);
    EXPECT_EQ(ADXF_ReadNw(f, 1, buf.data()), 1);
    EXPECT_EQ(memcmp(buf.data(), content.data() + 2048, 2048), 0);
    ADXF_Close(f);
}

struct NameCase {
    std::string name;
    const char *rel;  // null: refused
};

class DiscNameTest : public ::testing::TestWithParam<NameCase> {};

// The name is cut at its first semicolon, put in upper case, its backslashes turned to slashes,
// and disc/DATA/ set in front. A leading backslash is kept, which gives the double slash in the
// movie case. The 246-character name is refused because the 10-character prefix would bring it to
// 256.
TEST_P(DiscNameTest, ConsoleNameToRelativePath) {
    char out[kPortRelMax + 1] = "untouched";
    int ok = Port_FileDiscRel(GetParam().name.c_str(), out, sizeof out);
    if (GetParam().rel) {
        EXPECT_EQ(ok, 1);
        EXPECT_STREQ(out, GetParam().rel);
    } else {
        EXPECT_EQ(ok, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, DiscNameTest,
    ::testing::Values(NameCase{"a\\b;1", "disc/DATA/A/B"}, NameCase{"x.bin", "disc/DATA/X.BIN"},
                      NameCase{"Mixed\\Case.dat;2;3", "disc/DATA/MIXED/CASE.DAT"},
                      NameCase{"\\movie\\Op.pss;1", "disc/DATA//MOVIE/OP.PSS"},
                      NameCase{std::string(246, 'x') + ";1", nullptr}));

TEST(DiscNameLengthTest, PathsOf255CharactersFitAndLongerOnesAreRefused) {
    char out[kPortRelMax + 1];
    std::string name(245, 'k');
    ASSERT_EQ(Port_FileDiscRel(name.c_str(), out, sizeof out), 1);
    EXPECT_EQ(strlen(out), 255u);
    name += 'k';
    EXPECT_EQ(Port_FileDiscRel(name.c_str(), out, sizeof out), 0);
    // "disc/DATA/A" has 11 characters, so with its terminator it needs 12 bytes.
    EXPECT_EQ(Port_FileDiscRel("a", out, 11), 0);  // a buffer too small is never cut short
}

TEST_F(HostFilesTest, NamesThatWouldLeaveTheDataRootAreNotFound) {
    Test_WriteFile(base + "/secret", "secret");
    Write("disc/secret", "secret");
    char path[kPortHostPathMax];
    for (const char *name : {"..\\..\\..\\secret", "..\\secret;1", "a\\..\\..\\secret"}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ADXF_Open(name), nullptr) << name;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("qor: file not found: "), std::string::npos);
        EXPECT_EQ(Port_FilePath(0, 0, name, path, sizeof path), 0) << name;
    }
    // Relative paths skip the console name conversion, so they are refused separately: parent
    // folders at the start, in the middle or alone, and absolute paths.
    for (const char *rel : {"../secret", "/etc/passwd", "disc/../../secret", ".."}) {
        EXPECT_EQ(Port_FileOpenHost(rel, path, sizeof path), nullptr) << rel;
        EXPECT_EQ(SizeQuiet(rel), -1) << rel;
    }
    // Only a component that is exactly two dots is refused; dots inside a longer name are ordinary
    // characters.
    EXPECT_TRUE(Port_FileRelSafe("disc/..x/y..z/.../a"));
}

TEST_F(HostFilesTest, AMissingFileIsReportedOnce) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ADXF_Open("nothere.bin"), nullptr);
    std::string err = ::testing::internal::GetCapturedStderr();
    // Comparing the whole output, not searching in it, is what catches a second report.
    EXPECT_EQ(err, "qor: file not found: " + root + "/disc/DATA/NOTHERE.BIN\n");
}

TEST_F(HostFilesTest, TheLeastRecentlyUsedFileLeavesTheCache) {
    // File i is i + 1 bytes long, so a size also tells which file answered.
    for (int i = 0; i < 33; i++) Write("f/" + std::to_string(i), std::string(static_cast<size_t>(i + 1), 'x'));
    for (int i = 0; i < 32; i++) ASSERT_EQ(Port_FileSize(("f/" + std::to_string(i)).c_str()), i + 1);
    EXPECT_EQ(Port_FileSize("f/0"), 1);  // used again: file 1 is now the oldest
    // The cache holds 32 files, so this 33rd one pushes out file 1.
    EXPECT_EQ(Port_FileSize("f/32"), 33);
    // Open host files survive their removal; a file that must be opened again does not.
    for (int i = 0; i < 33; i++) unlink((root + "/f/" + std::to_string(i)).c_str());
    EXPECT_EQ(SizeQuiet("f/0"), 1);
    EXPECT_EQ(SizeQuiet("f/1"), -1);
    EXPECT_EQ(SizeQuiet("f/2"), 3);
    EXPECT_EQ(SizeQuiet("f/32"), 33);
}

TEST_F(HostFilesTest, LongPathsThatShareTheirFirst200CharactersKeepTheirOwnSlots) {
    // The stem is 10 + 120 + 1 + 100 = 231 characters and the two paths differ only in the one
    // after it, so a cache key cut at 200 would mix them up.
    std::string stem = "disc/DATA/" + std::string(120, 'D') + "/" + std::string(100, 'E');
    Write(stem + "1", "short");
    Write(stem + "2", "the longer one");
    ASSERT_GT(stem.size(), 200u);
    EXPECT_EQ(Port_FileSize((stem + "1").c_str()), 5);
    EXPECT_EQ(Port_FileSize((stem + "2").c_str()), 14);
    char buf[16] = {};
    EXPECT_EQ(Port_FileReadAt((stem + "1").c_str(), 0, buf, 5), 5);
    EXPECT_STREQ(buf, "short");
    ADXF f = ADXF_Open((std::string(120, 'd') + "\\" + std::string(100, 'e') + "2;1").c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->rel), stem + "2");
    ADXF_Close(f);
}

// The same path is looked up after each copy is added, from lowest priority to highest: data root,
// its mods folder, then the mods folder under KRV_RODA_ROOT. A new copy must win at once, even
// though the path was resolved before.
TEST_F(HostFilesTest, ModFoldersComeBeforeTheDataRoot) {
    Write("disc/DATA/M.BIN", "root");
    char path[kPortHostPathMax];
    EXPECT_EQ(Port_FilePath(0, 0, "m.bin", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), root + "/disc/DATA/M.BIN");
    Write("mods/disc/DATA/M.BIN", "mods");
    EXPECT_EQ(Port_FilePath(0, 0, "m.bin", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), root + "/mods/disc/DATA/M.BIN");
    Test_WriteFile(base + "/roda/gamedata/mods/disc/DATA/M.BIN", "roda");
    Set("KRV_RODA_ROOT", base + "/roda");
    EXPECT_EQ(Port_FileSize("disc/DATA/M.BIN"), 4);
    char buf[5] = {};
    Port_FileReadAt("disc/DATA/M.BIN", 0, buf, 4);
    EXPECT_STREQ(buf, "roda");
    EXPECT_EQ(Port_FilePath(0, 0, "m.bin", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), base + "/roda/gamedata/mods/disc/DATA/M.BIN");
    EXPECT_EQ(Port_FilePath(0, 0, "m.bin", path, 8), 0);  // a buffer too small gets no cut path
}

TEST_F(HostFilesTest, FileAliasesRedirectByExactRelativePath) {
    Test_WriteFile(base + "/direct.bin", "direct");
    Write("mods/disc/DATA/REAL.BIN", "real");
    char path[kPortHostPathMax];
    // Entries are separated by semicolons and read path=target. "skipped" has no equals sign and
    // is passed over without spoiling the entries after it.
    Set("QOR_FILE_ALIAS", "skipped;disc/DATA/ONE.BIN=nowhere;disc/DATA/TWO.BIN=" + base + "/direct.bin");
    EXPECT_EQ(Port_FilePath(0, 0, "two.bin", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), base + "/direct.bin");
    EXPECT_EQ(Port_FilePath(0, 0, "one.bin", path, sizeof path), 0);

    // A target that is not a host path is looked up in place of the path asked for.
    Set("QOR_FILE_ALIAS", "disc/DATA/ONE.BIN=x;disc/DATA/TWO.BIN=disc/DATA/REAL.BIN");
    // REAL.BIN exists only under mods, so finding it shows that a relative target goes through the
    // mod folders too.
    EXPECT_EQ(Port_FilePath(0, 0, "two.bin", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), root + "/mods/disc/DATA/REAL.BIN");
    // An entry whose semicolon comes before its equals sign is skipped whole.
    Set("QOR_FILE_ALIAS", "disc/DATA/TWO.BIN;x=y;disc/DATA/TWO.BIN=disc/DATA/REAL.BIN");
    EXPECT_EQ(Port_FilePath(0, 0, "two.bin", path, sizeof path), 1);
    // A target that would leave the data root is not looked up there.
    Test_WriteFile(base + "/up.bin", "up");
    Set("QOR_FILE_ALIAS", "disc/DATA/TWO.BIN=../up.bin");
    EXPECT_EQ(Port_FilePath(0, 0, "two.bin", path, sizeof path), 0);
}

TEST_F(HostFilesTest, PartitionsAndTheirFolders) {
    for (int pt = 0; pt < 4; pt++) EXPECT_EQ(ADXF_GetPtStat(pt), kAdxfPartitionReady) << pt;
    EXPECT_EQ(ADXF_GetPtStat(4), kAdxfPartitionNone);
    // The folder is the archive's file name in lower case, without its extension or the
    // directories before it; both kinds of slash separate directories.
    EXPECT_EQ(ADXF_LoadPartitionNw(4, "Some\\Dir/PHNEXTRA.AFS", nullptr, nullptr), nullptr);
    EXPECT_EQ(ADXF_GetPtStat(4), kAdxfPartitionReady);
    EXPECT_EQ(ADXF_GetPtStat(12), kAdxfPartitionReady);  // slot 12 & 7
    EXPECT_STREQ(Port_FilePartitionFolder(4), "phnextra");

    Write("phnextra/00007.bin", "seven");
    Write("phnvus1/03398.bin", "p1");
    // A file in a partition is named by its index, padded to five digits: 7 becomes 00007.bin.
    ADXF f = ADXF_OpenAfs(4, 7);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->rel, "phnextra/00007.bin");
    ADXF_Close(f);
    char path[kPortHostPathMax];
    EXPECT_EQ(Port_FilePath(1, 3398, nullptr, path, sizeof path), 1);
    EXPECT_EQ(std::string(path), root + "/phnvus1/03398.bin");

    // An unloaded partition has no folder: its files are not looked up at the data root's top.
    Write("00001.bin", "top");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ADXF_OpenAfs(5, 1), nullptr);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(HostFilesTest, CostumeFilesComeOnlyFromTheProgramsFolder) {
    Write("mko/kaelen-costumes/01.bin", "not here");
    ::testing::internal::CaptureStderr();
    // The decoy under the data root must not be opened. The report still names the costume path,
    // but not below the data root.
    EXPECT_EQ(ADXF_OpenAfs(3, 0x20001), nullptr);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("mko/kaelen-costumes/01.bin"), std::string::npos);
    EXPECT_EQ(err.find(root + "/mko"), std::string::npos);
    EXPECT_EQ(Port_KaelenCostumesReady(), 0);
}

// gPortMoviePath is global and changes only with .pss names here: a successful open sets it,
// another kind of file leaves it alone, and a failed movie open empties it.
TEST_F(HostFilesTest, MovieFilesKeepTheirHostPath) {
    Write("disc/DATA/MOVIE/OP.PSS", std::string(100, 'm'));
    ADXF f = ADXF_Open("movie\\op.pss;1");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(gPortMoviePath), root + "/disc/DATA/MOVIE/OP.PSS");
    ADXF_Close(f);
    Write("disc/DATA/OTHER.BIN", "x");
    ADXF_Close(ADXF_Open("other.bin"));
    EXPECT_EQ(std::string(gPortMoviePath), root + "/disc/DATA/MOVIE/OP.PSS");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ADXF_Open("gone.pss"), nullptr);
    ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(gPortMoviePath, "");
}

TEST_F(HostFilesTest, TraceLinesNameEachOpen) {
    Write("disc/DATA/T.BIN", "12345");
    Set("KRV_FILE_TRACE", "1");
    ::testing::internal::CaptureStderr();
    ADXF_Close(ADXF_Open("t.bin"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "krv: open disc/DATA/T.BIN bytes 5\n");
}

TEST_F(HostFilesTest, AStageFileLargerThanTheStageBufferStopsTheProgram) {
    // Partition 5 needs a folder before its files can be opened by index.
    ADXF_LoadPartitionNw(5, "PHNQUS1.AFS", nullptr, nullptr);
    Write("phnqus1/00368.bin", "");
    Write("phnqus1/00369.bin", "");
    // truncate extends the empty files to the wanted length without writing some 7 MB each. The
    // first is exactly the size of the buffer and must open; the second is one byte over.
    ASSERT_EQ(truncate((root + "/phnqus1/00368.bin").c_str(), kPortStageBufBase), 0);
    ASSERT_EQ(truncate((root + "/phnqus1/00369.bin").c_str(), kPortStageBufBase + 1), 0);
    ADXF f = ADXF_OpenAfs(5, 368);
    ASSERT_NE(f, nullptr);
    ADXF_Close(f);
    // The open ends the process, so EXPECT_EXIT runs it in a child and checks status and message
    // there.
    EXPECT_EXIT(ADXF_OpenAfs(5, 369), ::testing::ExitedWithCode(2),
                "qor: the stage file .*phnqus1/00369.bin is 7124993 bytes; the game has room for 7124992. It "
                "cannot be loaded.");
}

// No fixture is used: these answers need no data folder.
TEST(DiscStatusTest, TheDriveIsAReadyConsoleDvd) {
    EXPECT_EQ(sceCdGetDiskTypeSafe(), 20);
    EXPECT_EQ(sceCdStatus(), 10);
}
}  // namespace
