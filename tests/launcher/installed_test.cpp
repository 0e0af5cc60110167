// Installed-data queries over data folders written by hand, and the install worker's decisions
// (in this process, on a synthetic disc).
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/base_data.h"
#include "launcher/extract.h"
#include "launcher/install_worker.h"
#include "launcher/installed.h"
#include "launcher/profile.h"
#include "support/test_support.h"
#include "synth_disc.h"

namespace {
const char *const kProgramPaths[3] = {"disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"};

// The disc's three programs (optionally one damaged) under `folder`.
void Programs(const std::string &folder, const SynthDisc &disc, int damaged = -1) {
    for (int i = 0; i < 3; i++) {
        std::string bytes = disc.files[i];
        if (i == damaged) bytes[bytes.size() / 2] ^= 1;
        Test_WriteFile(folder + kProgramPaths[i], bytes);
    }
}

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        root = Test_TempDir("installed") + "/";
        base = root + "gamedata/";
        english = Synth_MakeDisc(Test_TempDir("installed-disc"), true);
        Synth_Register(english);
    }
    void TearDown() override {
        BaseData_SetProgramsForTest(nullptr);
        Profile_ResetForTest();
    }
    std::string root, base;
    SynthDisc english;
};

TEST_F(Installed, LanguageFileWinsOverTheChecksum) {
    Programs(base, english);
    Test_WriteFile(base + ".krv-language", "es\n");
    EXPECT_FALSE(base_english(root));
    Test_WriteFile(base + ".krv-language", "en");
    EXPECT_TRUE(base_english(root));
    Test_WriteFile(base + ".krv-language", "e");
    EXPECT_FALSE(base_english(root));
}

TEST_F(Installed, MarkerTextThenChecksumDecideTheBaseLanguage) {
    Programs(base, english);
    Test_WriteFile(base + ".installed-krv-b14rev2", "KRV B14 Rev2 LATINO; MDRV_512.40; native profile 7\n");
    EXPECT_FALSE(base_english(root));
    Test_WriteFile(base + ".installed-krv-b14rev2", "KRV B14 Rev2 ENG; MDRV_512.40; native profile 7\n");
    EXPECT_TRUE(base_english(root));
    // Neither file: the English main program is recognised by its checksum, and so is the install.
    remove((base + ".installed-krv-b14rev2").c_str());
    EXPECT_TRUE(base_english(root));
    EXPECT_TRUE(Native_Installed(root));
    EXPECT_TRUE(installed_language(root, true));
    EXPECT_FALSE(Native_SpanishInstalled(root));
    // Damaged, without markers: nothing is recognised.
    Programs(base, english, 0);
    EXPECT_FALSE(base_english(root));
    EXPECT_FALSE(Native_Installed(root));
}

TEST_F(Installed, LanguageFolderNeedsItsMarker) {
    // A Spanish base install with an English language folder beside it.
    Test_WriteFile(base + ".krv-language", "es\n");
    Test_WriteFile(base + "disc/MDRV_512.40", "spanish program");
    Test_WriteFile(base + ".installed-krv-b14rev2", "KRV B14 Rev2 LATINO; MDRV_512.40; native profile 7\n");
    std::string en = base + "languages/en/";
    Programs(en, english);
    EXPECT_TRUE(Native_Installed(root));
    EXPECT_FALSE(installed_language(root, true));
    EXPECT_FALSE(Native_EnglishInstalled(root));
    Test_WriteFile(en + ".installed-krv-b14rev2", "KRV B14 Rev2 ENG; MDRV_512.40; native profile 7\n");
    EXPECT_TRUE(installed_language(root, true));
    EXPECT_TRUE(Native_EnglishInstalled(root));
    // Damaged files still count as present, but not as installed.
    Programs(en, english, 2);
    EXPECT_TRUE(Native_EnglishInstalled(root));
    EXPECT_FALSE(installed_language(root, true));
    EXPECT_TRUE(Native_EuInstalled(root));
    EXPECT_FALSE(Native_BundledEnglish(root));
}

// Figures not filled in (size 0) match no file, not even an empty one.
TEST_F(Installed, EmptyProgramIsNoReleaseWithoutFigures) {
    BaseData_SetProgramsForTest(nullptr);
    Test_WriteFile(base + "disc/MDRV_512.40", "");
    Test_WriteFile(base + "disc/BIN/KLXP.BIN", "");
    Test_WriteFile(base + "disc/BIN/KLX4.BIN", "");
    EXPECT_FALSE(Native_Installed(root));
    EXPECT_FALSE(installed_language(root, false));
    EXPECT_FALSE(Native_Installed(Test_TempDir("installed-nothing") + "/"));
}

// --- The worker in this process. ---

std::vector<std::string> RunWorker(const std::string &root, const std::string &disc, int mask, bool cancel = false,
                                   const std::string &textures = "", const std::string &portuguese = "") {
    Extract_ResetForTest();
    Native_Start(root, disc, "", mask, textures, portuguese);
    if (cancel) Native_Cancel();
    std::vector<std::string> lines;
    std::string line;
    bool running;
    do {
        running = Native_Running();
        while (Native_Poll(&line)) lines.push_back(line);
    } while (running);
    Native_Join();
    return lines;
}

// A release folder whose game passes the self-test.
std::string Release(const std::string &name) {
    std::string root = Test_TempDir(name) + "/";
    Test_WriteFile(root + "Zarnoth", "#!/bin/sh\necho 'qor: battle finished'\n");
    chmod((root + "Zarnoth").c_str(), 0755);
    Test_WriteFile(root + "Zarnoth.dat", Synth_StartupList());
    return root;
}

class Worker : public Installed {};

TEST_F(Worker, NeedsADiscOrAnInstallation) {
    std::vector<std::string> lines = RunWorker(Release("worker-nodisc"), "", 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"@fail", "@stopped ISO_REQUIRED"}));
}

TEST_F(Worker, LanguageMustMatchTheDisc) {
    std::vector<std::string> lines = RunWorker(Release("worker-mismatch"), english.iso, 1);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "@step 1 4 Disc image");
    EXPECT_EQ(lines[2], "@ok KRV B14 Rev2 English: verified programs");
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"@fail", "@stopped LANGUAGE_ISO_MISMATCH"}));
}

TEST_F(Worker, CancelStopsTheRun) {
    std::string root = Release("worker-cancel");
    std::vector<std::string> lines = RunWorker(root, english.iso, 0, true);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"@fail", "@stopped INSTALL_CANCELLED"}));
    EXPECT_EQ(Test_ReadFile(root + "mko/setup/install.log"), "INSTALL_CANCELLED");
}

// Both languages: six steps announced. This build brings no language pack: with the other language
// not installed the run stops once the disc's language is known, before anything is extracted.
TEST_F(Worker, BothLanguagesNeedTheOtherInstalledBeforeAnyExtraction) {
    std::string root = Release("worker-both");
    std::vector<std::string> lines = RunWorker(root, english.iso, 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"@step 1 6 Disc image", "@note checking",
                                               "@ok KRV B14 Rev2 English: verified programs", "@fail",
                                               "@stopped LANGUAGE_PACK_UNAVAILABLE"}));
    EXPECT_FALSE(Test_FileExists(root + "gamedata"));

    // The English disc alone, then the Spanish data beside it: "both" needs no pack any more.
    ASSERT_EQ(RunWorker(root, english.iso, 2).back(), "@done " + root + "Zarnoth");
    std::string es = root + "gamedata/languages/es/";
    Test_WriteFile(es + ".installed-krv-b14rev2", "KRV B14 Rev2 LATINO; MDRV_512.40; native profile 7\n");
    SynthDisc spanish = Synth_MakeDisc(Test_TempDir("worker-both-es"), false, 2);
    Programs(es, spanish);
    static BaseProgram both[3];
    for (int i = 0; i < 3; i++) {
        both[i] = *BaseData_Find(kProgramPaths[i]);
        both[i].size[0] = static_cast<std::uint32_t>(spanish.files[i].size());
        both[i].crc[0] = Crc32(0, spanish.files[i].data(), spanish.files[i].size());
    }
    BaseData_SetProgramsForTest(both);
    lines = RunWorker(root, "", 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"@step 1 2 Language package", "@package 100",
                                               "@skip verified language is installed", "@step 2 2 Self-test",
                                               "@skip verified language needs no additional self-test",
                                               "@activity finalize", "@done " + root + "Zarnoth"}));
    EXPECT_EQ(Test_ReadFile(root + "mko/languages.ini"), "3\n");
    // With the disc again: its check passes and the whole install runs to the end.
    EXPECT_EQ(RunWorker(root, english.iso, 3).back(), "@done " + root + "Zarnoth");
}

// A pack this build cannot install stops the run before the disc is even opened.
TEST_F(Worker, PacksThisBuildCannotInstallAreRefusedFirst) {
    struct {
        const char *name, *textures, *portuguese, *code;
    } const cases[] = {{"textures", "@download", "", "TEXTURE_PACK_UNAVAILABLE"},
                       {"portuguese", "", "@download", "RODA_PACK_UNAVAILABLE"},
                       {"both-packs", "/x/hd.zip", "/x/pt.krvlang", "TEXTURE_PACK_UNAVAILABLE"}};
    for (const auto &c : cases) {
        std::string root = Release(std::string("worker-pack-") + c.name);
        std::vector<std::string> lines = RunWorker(root, english.iso, 2, false, c.textures, c.portuguese);
        EXPECT_EQ(lines, (std::vector<std::string>{"@fail", std::string("@stopped ") + c.code})) << c.name;
        EXPECT_FALSE(Test_FileExists(root + "gamedata")) << c.name;
        EXPECT_EQ(Test_ReadFile(root + "mko/setup/install.log"), c.code) << c.name;
    }
}
}  // namespace
