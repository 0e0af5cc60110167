/*
 * Covers custom songs and extra stages: finding them in the content folders, naming and numbering
 * them, and serving them under the numbered partition paths the game asks for. Tests write small
 * files below a scratch folder, run a scan with standard error captured, and then query names,
 * numbers and aliases. A song or stage index carries through all of these, so list order decides
 * which file a partition number reaches. The scan results are shared state, and a test that
 * changes the files or switches calls Reset, directly or through Set, before scanning again. The
 * stage buffer size and the choice of content folder are checked as well.
 */
#include <cstring>
#include <unistd.h>

#include "file_env.h"
#include "port/console/disc.h"

namespace {
class ExtrasTest : public FileEnvTest {
protected:
    std::string songs, stages;
    void SetUp() override {
        // Must run first, because it fills in base, from which both folders are built. The folders
        // themselves appear only when a test writes a file into them.
        FileEnvTest::SetUp();
        songs = base + "/content/songs";
        stages = base + "/content/stages";
    }
    // Runs the scan with standard error captured and returns what it printed.
    static std::string ScanSongs() {
        ::testing::internal::CaptureStderr();
        PortSongs_Init();
        return ::testing::internal::GetCapturedStderr();
    }
    static std::string ScanStages() {
        ::testing::internal::CaptureStderr();
        PortStages_Init();
        return ::testing::internal::GetCapturedStderr();
    }
    // Asks an alias function for the host file behind a partition path; an empty result means that
    // the path is not served.
    std::string Alias(int (*alias)(const char *, char *, int), const char *rel) {
        char out[kPortAliasHostMax] = "";
        return alias(rel, out, sizeof out) ? out : "";
    }
};

// The smallest header that marks a song as converted from MP3: 0x80 in the first byte and an
// eight-byte marker at offset 48, which fills the 56 bytes exactly.
std::string ConvertedHeader() {
    std::string h(56, 0);
    h[0] = static_cast<char>(0x80);
    memcpy(&h[48], "QOR:MP3\x01", 8);
    return h;
}

TEST_F(ExtrasTest, ScannedSongsAreSortedAndNumberedFrom256) {
    Test_WriteFile(songs + "/B.mp3", "bb");
    Test_WriteFile(songs + "/a.adx", "aa");
    Test_WriteFile(songs + "/notes.txt", "not a song");
    EXPECT_EQ(ScanSongs(), "qor: songs: 2 added from " + songs + "\n");
    ASSERT_EQ(PortSongs_Count(), 2);
    // "a" comes before "B", so the order ignores case; by byte value the capital would be first.
    EXPECT_STREQ(PortSongs_Name(0), "a");
    EXPECT_STREQ(PortSongs_Name(1), "B");
    EXPECT_EQ(PortSongs_Offset(0), 256);
    // Index i has offset 256 + i and partition file 73000 + i, so B at index 1 is 257 and is
    // served as 73001.
    EXPECT_EQ(PortSongs_Offset(1), 257);
    // An index outside the list is answered with an empty name or offset 0.
    EXPECT_STREQ(PortSongs_Name(2), "");
    EXPECT_EQ(PortSongs_Offset(-1), 0);
    EXPECT_EQ(PortSongs_Dir(), songs);
    EXPECT_EQ(Alias(PortSongs_Alias, "phnvus3/73001.bin"), songs + "/B.mp3");
    EXPECT_TRUE(PortSongs_IsFile((songs + "/a.adx").c_str()));
    EXPECT_FALSE(PortSongs_IsFile((songs + "/notes.txt").c_str()));

    // The file layer serves the song in place of its partition file.
    ADXF f = ADXF_OpenAfs(3, 73001);
    ASSERT_NE(f, nullptr);
    char buf[2048];
    // The file holds only two bytes, yet the read of one sector reports one whole sector.
    EXPECT_EQ(ADXF_ReadNw(f, 1, buf), 1);
    EXPECT_EQ(std::string(buf, 2), "bb");
    ADXF_Close(f);
}

TEST_F(ExtrasTest, ListLinesComeFirstWithTheirDisplayNames) {
    Test_WriteFile(songs + "/track_1.wav", "w");
    Test_WriteFile(songs + "/a.adx", "a");
    // The comment, the blank line and the line without a bar add nothing. Spaces, the tab and the
    // carriage return around both parts are trimmed.
    Test_WriteFile(songs + "/songs.txt", "# comment\n\n  track_1.wav \t|  My Song  \r\nno bar here\n");
    ScanSongs();
    // track_1.wav is both listed and found by the folder scan but counts once. Its list line puts
    // it at index 0, ahead of a.adx.
    ASSERT_EQ(PortSongs_Count(), 2);
    EXPECT_STREQ(PortSongs_Name(0), "My Song");
    EXPECT_EQ(Alias(PortSongs_Alias, "phnvus3/73000.bin"), songs + "/track_1.wav");
    EXPECT_STREQ(PortSongs_Name(1), "a");

    unlink((songs + "/songs.txt").c_str());
    Reset();
    ScanSongs();
    // Without the list it sorts after "a" and is named from its file: the underscore becomes a
    // space and the extension goes.
    EXPECT_STREQ(PortSongs_Name(1), "track 1");
}

TEST_F(ExtrasTest, AConvertedCopyIsListedAsItsMp3) {
    Test_WriteFile(songs + "/x.adx", ConvertedHeader());
    // The capital extension shows that the companion is found without regard to case.
    Test_WriteFile(songs + "/x.MP3", "mp3");
    Test_WriteFile(songs + "/y.adx", ConvertedHeader());  // no companion: an ordinary song
    ScanSongs();
    ASSERT_EQ(PortSongs_Count(), 2);
    EXPECT_EQ(Alias(PortSongs_Alias, "phnvus3/73000.bin"), songs + "/x.MP3");
    EXPECT_EQ(Alias(PortSongs_Alias, "phnvus3/73001.bin"), songs + "/y.adx");

    // Even when the list names the converted copy, the alias must lead to the MP3 beside it, under
    // the listed display name.
    Test_WriteFile(songs + "/songs.txt", "x.adx|Converted\n");
    Reset();
    ScanSongs();
    EXPECT_STREQ(PortSongs_Name(0), "Converted");
    EXPECT_EQ(Alias(PortSongs_Alias, "phnvus3/73000.bin"), songs + "/x.MP3");
}

TEST_F(ExtrasTest, TheFortyFirstSongIsLeftOut) {
    for (int i = 0; i < 41; i++) {
        char name[20];  // room for any int
        // Two digits keep name order equal to number order, so the song left out by the limit of
        // 40 is the last one, s40.wav.
        snprintf(name, sizeof name, "s%02d.wav", i);
        Test_WriteFile(songs + "/" + name, "w");
    }
    std::string err = ScanSongs();
    EXPECT_EQ(PortSongs_Count(), 40);
    EXPECT_NE(err.find("qor: songs: more than 40 added, s40.wav is left out\n"), std::string::npos);
}

TEST_F(ExtrasTest, ListLinesThatReachOutsideTheFolderAreRefused) {
    // The file really exists, so its refusal comes from the path leaving the folder and not from a
    // missing file.
    Test_WriteFile(base + "/content/outside.mp3", "o");
    // In the third line "sub" cancels the first "..", and the second one still climbs out of the
    // folder.
    Test_WriteFile(songs + "/songs.txt", "../outside.mp3|Up\n/etc/passwd|Abs\nsub/../../outside.mp3|Up2\n");
    std::string err = ScanSongs();
    EXPECT_EQ(PortSongs_Count(), 0);
    EXPECT_NE(err.find("qor: file not found: " + songs + "/../outside.mp3\n"), std::string::npos);
    // An absolute path is joined behind the songs folder, hence the double slash, and is not
    // opened as it stands.
    EXPECT_NE(err.find("qor: file not found: " + songs + "//etc/passwd\n"), std::string::npos);

    Test_WriteFile(stages + "/maps.txt", "../outside.mp3|Up\n");
    err = ScanStages();
    EXPECT_EQ(PortStages_Count(), 0);
    EXPECT_NE(err.find("qor: file not found: "), std::string::npos);
}

TEST_F(ExtrasTest, ExtraStagesAreNumberedFrom99AndSizeTheStageBuffer) {
    Test_WriteFile(stages + "/first.unk", "1");
    Test_WriteFile(stages + "/big_one.unk", "");
    // Gives the file its size without writing nine million bytes.
    ASSERT_EQ(truncate((stages + "/big_one.unk").c_str(), 9000000), 0);
    // The missing map is reported and takes no index, so first.unk still becomes 0 and big_one.unk
    // follows from the folder scan as 1.
    Test_WriteFile(stages + "/maps.txt", "gone.unk|Gone\nfirst.unk|The First\n");
    std::string err = ScanStages();
    EXPECT_NE(err.find("krv: stages: missing or empty map ignored: " + stages + "/gone.unk\n"), std::string::npos);
    EXPECT_NE(err.find("qor: stages: 2 added from " + stages + "\n"), std::string::npos);
    ASSERT_EQ(PortStages_Count(), 2);
    EXPECT_STREQ(PortStages_Name(0), "The First");
    EXPECT_STREQ(PortStages_Name(1), "big one");
    EXPECT_EQ(gPortExtraStages[0], 99);
    EXPECT_EQ(gPortExtraStages[1], 100);
    EXPECT_EQ(Alias(PortStages_Alias, "phnvus3/65537.bin"), stages + "/big_one.unk");
    char png[kPortHostPathMax];
    // The image path is the map's path with its extension changed to png. No such image was
    // written, so a result of 1 does not promise that the file exists.
    EXPECT_EQ(PortStages_ImagePath(1, png, sizeof png), 1);
    EXPECT_EQ(std::string(png), stages + "/big_one.png");
    EXPECT_EQ(PortStages_ImagePath(2, png, sizeof png), 0);
    // Ten bytes cannot hold the path, and the call returns 0 instead of a shortened one.
    EXPECT_EQ(PortStages_ImagePath(1, png, 10), 0);

    // Sizes are rounded up to 2048-byte sectors: 9000000 needs 4395 of them, and 4395 * 2048 =
    // 9000960. With argument 1 the large map is not counted and the size stays 7124992.
    EXPECT_EQ(Port_StageBufSizeFor(0), 9000960);
    EXPECT_EQ(Port_StageBufSizeFor(1), 7124992);
    EXPECT_EQ(Port_StageBufSize(), 9000960);  // no netplay session here
    EXPECT_TRUE(Port_StageFitsFor("phnvus3/65537.bin", 9000000, 0));
    EXPECT_FALSE(Port_StageFitsFor("phnvus3/65537.bin", 9000000, 1));

    Set("QOR_STAGE_BUF", "0x1000001");
    // One byte over 0x1000000 costs a whole further sector of 0x800. The switch decides the size
    // for argument 1 too.
    EXPECT_EQ(Port_StageBufSizeFor(1), 0x1000800);
    Set("QOR_STAGE_BUF", "0x8000000");
    EXPECT_EQ(Port_StageBufSizeFor(0), 0x4000000);  // capped at 64 MiB
}

struct FitsCase {
    const char *rel;
    long size;
    bool fits;
};

class StageFitsTest : public ExtrasTest, public ::testing::WithParamInterface<FitsCase> {};

TEST_P(StageFitsTest, OnlyStageFilesAreHeldToTheBuffer) {
    // There are no stage files here, so the buffer has its base size: 7124992 bytes still fit and
    // one more does not.
    ScanStages();
    EXPECT_EQ(Port_StageFitsFor(GetParam().rel, GetParam().size, 0), GetParam().fits) << GetParam().rel;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StageFitsTest,
    ::testing::Values(FitsCase{"phnvus3/65536.bin", 7124992, true}, FitsCase{"phnvus3/65536.bin", 7124993, false},
                      FitsCase{"phnvus3/65561.bin", 7124993, false},  // the last extra stage
                      FitsCase{"phnvus3/65562.bin", 7124993, true},
                      FitsCase{"phnvus3/73000.bin", 50000000, true},  // a custom song, not a stage
                      FitsCase{"phnvus3/65535.bin", 7124993, true}, FitsCase{"phnqus1/00368.bin", 7124993, false},
                      FitsCase{"phnqus1/00402.bin", 7124993, false}, FitsCase{"phnqus1/00403.bin", 7124993, true},
                      FitsCase{"phnqus1/00407.bin", 7124993, false}, FitsCase{"phnqus1/00441.bin", 7124993, false},
                      FitsCase{"phnqus1/00442.bin", 7124993, true}, FitsCase{"phnqus1/x.bin", 7124993, true},
                      FitsCase{"disc/DATA/STAGE.BIN", 99999999, true}));

TEST_F(ExtrasTest, ExtraStageNumbersFromTheEnvironmentWithoutAFolder) {
    Set("QOR_EXTRA_STAGES", "5, 7");
    EXPECT_EQ(ScanStages(), "qor: stages: 2 from QOR_EXTRA_STAGES (no stages folder)\n");
    ASSERT_EQ(PortStages_Count(), 2);
    // Numbers from the switch are used as given, not counted up from 99. No file stands behind
    // them, so they have neither a name nor an image.
    EXPECT_EQ(gPortExtraStages[0], 5);
    EXPECT_EQ(gPortExtraStages[1], 7);
    EXPECT_STREQ(PortStages_Name(0), "");
    char png[64];
    EXPECT_EQ(PortStages_ImagePath(0, png, sizeof png), 0);
}

TEST_F(ExtrasTest, AMapsFolderStandsInWhenTheStagesFolderHasNoStages) {
    // The folder exists but holds no .unk file, which is enough for the maps folder to take over.
    Test_WriteFile(stages + "/readme.txt", "");
    Test_WriteFile(base + "/content/maps/m.unk", "m");
    ScanStages();
    EXPECT_EQ(std::string(PortStages_Dir()), base + "/content/maps");
    EXPECT_EQ(PortStages_Count(), 1);

    Set("QOR_STAGES", stages);  // named explicitly: no stand-in
    ScanStages();
    EXPECT_EQ(std::string(PortStages_Dir()), stages);
    EXPECT_EQ(PortStages_Count(), 0);
}

TEST_F(ExtrasTest, ContentFolderChoice) {
    char out[kPortExtrasDirMax + 1];
    // A result of 0 means that the folder does not exist; the path under the data root is written
    // to out all the same.
    EXPECT_EQ(PortExtras_Dir("songs", Sw::Songs, out, sizeof out), 0);  // none exists
    EXPECT_EQ(std::string(out), root + "/songs");
    Test_WriteFile(root + "/songs/x", "");
    EXPECT_EQ(PortExtras_Dir("songs", Sw::Songs, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), root + "/songs");
    // The content folder wins over the data root once it exists. No reset is needed between these
    // steps, so the choice is made afresh at each call.
    Test_WriteFile(songs + "/x", "");
    EXPECT_EQ(PortExtras_Dir("songs", Sw::Songs, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), songs);
    Test_WriteFile(base + "/mine/x", "");
    Set("QOR_SONGS", base + "/mine");
    EXPECT_EQ(PortExtras_Dir("songs", Sw::Songs, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), base + "/mine");
    // A folder named by the switch but missing gives 0, although content/songs exists by now:
    // there is no falling back.
    Set("QOR_SONGS", base + "/missing");
    EXPECT_EQ(PortExtras_Dir("songs", Sw::Songs, out, sizeof out), 0);
    Set("QOR_SONGS", base + "/" + std::string(300, 'z'));
    EXPECT_EQ(PortExtras_Dir("songs", Sw::Songs, out, sizeof out), 0);  // too long to keep
}

TEST_F(ExtrasTest, ScanFiltersByExtensionWithoutRegardToCase) {
    for (const char *f : {"b.ADX", "a.adx", "A.adx", ".adx", "c.adxx", "d.wav"}) Test_WriteFile(songs + "/" + f, "");
    char names[8][kPortExtrasNameMax];
    // Three match: a bare ".adx" has no name before the extension, and "c.adxx" only begins like
    // it. Names that differ in case alone are ordered by byte value, so "A.adx" precedes "a.adx".
    ASSERT_EQ(PortExtras_Scan(songs.c_str(), ".adx", names, 8), 3);
    EXPECT_STREQ(names[0], "A.adx");
    EXPECT_STREQ(names[1], "a.adx");
    EXPECT_STREQ(names[2], "b.ADX");
    // The last argument is the room in names, and the scan stops there.
    EXPECT_EQ(PortExtras_Scan(songs.c_str(), ".adx", names, 2), 2);
    // An empty extension filters nothing, so all six files count, the bare ".adx" included.
    EXPECT_EQ(PortExtras_Scan(songs.c_str(), "", names, 8), 6);
    EXPECT_EQ(PortExtras_Scan((base + "/none").c_str(), "", names, 8), 0);
}

TEST(ExtrasNameTest, DisplayNamesFromFileNames) {
    struct {
        const char *file;
        int size;
        const char *want;
    } cases[] = {{"track_1.wav", 64, "track 1"}, {"noext", 64, "noext"}, {"a.b.c", 64, "a.b"},
                 {"long_name.mp3", 5, "long"}, {".hidden", 64, ""}};
    for (auto c : cases) {
        char out[64];
        // Only the last extension is dropped, so "a.b.c" gives "a.b" and ".hidden" gives nothing.
        // The size includes the terminator: 5 leaves room for the four letters "long".
        PortExtras_NameFromFile(c.file, out, c.size);
        EXPECT_STREQ(out, c.want) << c.file;
    }
}

TEST_F(ExtrasTest, TestSwitchesReadIntegersInAnyBase) {
    EXPECT_EQ(Port_TestBgm(), -1);
    Set("QOR_TEST_BGM", "0x10");
    Set("QOR_TEST_STAGE", "012");
    // An empty value reads as -1, the same as an unset switch, and not as number 0.
    Set("QOR_TEST_SCREEN", "");
    EXPECT_EQ(Port_TestBgm(), 16);
    // The leading zero makes "012" octal: 1 * 8 + 2 = 10.
    EXPECT_EQ(Port_TestStage(), 10);
    EXPECT_EQ(Port_TestScreen(), -1);
}
}  // namespace
