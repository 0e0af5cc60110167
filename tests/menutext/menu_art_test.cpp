// Menu art swap and language art over USA and European archives made by the fixture writers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "menutext/menu_art.h"
#include "menutext/menu_labels.h"
#include "port/core/log.h"
#include "port/menutext/menu_text.h"
#include "support/menu_archive_files.h"
#include "support/test_support.h"

namespace {
// Writes small USA and European archive trees into a temporary folder, has the menu code pair
// them, and checks that USA pictures handed over as RGBA are overwritten in place with the
// European ones. MenuLabels_Art builds the index that MenuLabels_ArtKey and MenuLabels_ArtSwap
// answer from, so it has to run before a swap can succeed. The index and the file table outlive a
// test, so the fixture resets them on both sides. The later tests fetch language pictures by id
// from a selector archive found through QOR_DATA.
constexpr int kStripFile = 449;

// Screens of every archive: one plain screen, and for file 449 a second screen whose part 5 is
// the main-menu strip texture file.
std::string ArchiveFor(int number, const std::string &strip) {
    if (number == 5) return mlfix::Archive({mlfix::Table({"battle lettering"})}, true);
    std::vector<std::string> screens{mlfix::Table({"screen of " + std::to_string(number)})};
    // Screens and parts count from 1 in the log, so this strip is reported as 00449/2/5.
    if (number == kStripFile) screens.push_back(mlfix::Table({"a", "b", "c", "d", strip}));
    return mlfix::Archive(screens, false);
}

// Maps a USA file number to its European counterpart. Each bank shifts the numbers by 31, except
// for file 5, which moves by one per bank: in bank 1, file 449 becomes 483 and file 5 becomes 6.
int EuropeanFile(int us, int bank) { return us == 5 ? bank + 5 : us + 31 * bank + 3; }

struct ArtData {
    std::string root;
    mlfix::Texture usStrip, euStrip;
};

// USA files and one bank's European files; the strip differs between them when `differ`.
ArtData WriteArt(const std::string &name, int bank, bool differ) {
    ArtData d{Test_TempDir(name), mlfix::Pattern(mlfix::kPsmT8, 512, 128, 1),
              mlfix::Pattern(mlfix::kPsmT8, 512, 128, differ ? 2 : 1)};
    mkdir((d.root + "/phnqus1").c_str(), 0755);
    mkdir((d.root + "/phnqeu1").c_str(), 0755);
    const std::string us = mlfix::TextureFile({d.usStrip}), eu = mlfix::TextureFile({d.euStrip});
    for (int slot = 0; slot < kMlFileCount; slot++) {
        const int n = ml_file(slot).number;
        const std::string usFile = ArchiveFor(n, us), euFile = ArchiveFor(n, eu);
        ml_set_file_for_test(slot, static_cast<u32>(usFile.size()), 0, false);
        char path[64];
        snprintf(path, sizeof path, "/phnqus1/%05d.bin", n);
        EXPECT_TRUE(mlfix::WriteFile(d.root + path, usFile));
        snprintf(path, sizeof path, "/phnqeu1/%05d.bin", EuropeanFile(n, bank));
        EXPECT_TRUE(mlfix::WriteFile(d.root + path, euFile));
    }
    return d;
}

class MenuArt : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        MenuLabels_ArtResetForTest();
        ml_reset_files_for_test();
    }
    void TearDown() override {
        MenuLabels_ArtResetForTest();
        ml_reset_files_for_test();
        // Drops the hash that a LanguageArt case may have set for picture 513, so that it does not
        // reach the next test.
        MenuLabels_SetLanguageArtHashForTest(513, 0, false);
        Test_ClearSwitches();
    }
    char msg_[240] = {};
};

TEST_F(MenuArt, IdenticalScreensAddNothingAndTheKeyFollowsReadiness) {
    const ArtData d = WriteArt("art_same", 1, false);
    EXPECT_EQ(MenuLabels_ArtKey(), 0u);
    EXPECT_EQ(MenuLabels_Art(d.root.c_str(), 1, msg_, sizeof msg_), 0) << msg_;
    EXPECT_STREQ(msg_, "0 textures in 0 texture files");
    // A key other than 0 means that the index was built, even when it holds nothing; before the
    // build the key was 0.
    EXPECT_EQ(MenuLabels_ArtKey(), 0x41525431u);
    std::vector<u8> px = mlfix::Rgba(d.usStrip);
    EXPECT_EQ(MenuLabels_ArtSwap(reinterpret_cast<unsigned *>(px.data()), 512, 128), 0);
}

TEST_F(MenuArt, AStripSwapsWholeAndItsTopRowsWhenTheLowerRowsDiffer) {
    const ArtData d = WriteArt("art_strip", 1, true);
    std::vector<u8> px = mlfix::Rgba(d.usStrip);
    EXPECT_EQ(MenuLabels_ArtSwap(reinterpret_cast<unsigned *>(px.data()), 512, 128), 0) << "no index yet";
    // The strip file holds one texture, yet 2 are counted: the strip can be matched whole or by
    // its top 96 rows, as the two swaps below show.
    ASSERT_EQ(MenuLabels_Art(d.root.c_str(), 1, msg_, sizeof msg_), 2) << msg_;
    EXPECT_STREQ(msg_, "2 textures in 1 texture files");
    const std::vector<u8> eu = mlfix::Rgba(d.euStrip);
    ASSERT_EQ(MenuLabels_ArtSwap(reinterpret_cast<unsigned *>(px.data()), 512, 128), 1);
    EXPECT_EQ(px, eu);

    // The game's strip with an added entry in its lower 32 rows: the top 96 rows swap.
    std::vector<u8> added = mlfix::Rgba(d.usStrip);
    const size_t top = 512 * 96 * 4;
    // The XOR changes every byte below the top rows, so the whole picture can no longer match; the
    // copy taken next proves that the swap leaves these rows alone.
    for (size_t i = top; i < added.size(); i++) added[i] ^= 0x5A;
    const std::vector<u8> lower(added.begin() + static_cast<long>(top), added.end());
    ASSERT_EQ(MenuLabels_ArtSwap(reinterpret_cast<unsigned *>(added.data()), 512, 128), 1);
    EXPECT_EQ(memcmp(added.data(), eu.data(), top), 0);
    EXPECT_EQ(memcmp(added.data() + top, lower.data(), lower.size()), 0);

    // Other sizes and other pictures stay.
    std::vector<u8> odd(48 * 32 * 4, 7);
    EXPECT_EQ(MenuLabels_ArtSwap(reinterpret_cast<unsigned *>(odd.data()), 48, 32), 0);
    // The size is right but the content is unknown, so the call must return 0 and not touch the
    // buffer.
    std::vector<u8> other(512 * 128 * 4, 9);
    EXPECT_EQ(MenuLabels_ArtSwap(reinterpret_cast<unsigned *>(other.data()), 512, 128), 0);
    EXPECT_EQ(other, std::vector<u8>(512 * 128 * 4, 9));
}

TEST_F(MenuArt, ArtLogNamesEachEntryAndEachSwapAskedFor) {
    const ArtData d = WriteArt("art_log", 1, true);
    // The switch and the level come before MenuLabels_Art because the entry lines are written
    // while the index is built.
    Test_SetSwitches({"QOR_ART_LOG=1"});
    Port_LogSetLevel(LogLevel::Debug);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(MenuLabels_Art(d.root.c_str(), 1, msg_, sizeof msg_), 2) << msg_;
    std::vector<u8> px = mlfix::Rgba(d.usStrip);
    // Hashed before the swap, which overwrites px; the log names the USA picture's hash.
    const u64 hash = ml_fnv(px.data(), px.size());
    MenuLabels_ArtSwap(reinterpret_cast<unsigned *>(px.data()), 512, 128);
    const std::string log = ::testing::internal::GetCapturedStderr();
    char want[128];
    snprintf(want, sizeof want, "qor: menu art: 00449/2/5 texture 0 colours 0: 512x128 %016llx\n",
             static_cast<unsigned long long>(hash));
    EXPECT_NE(log.find(want), std::string::npos) << log;
    snprintf(want, sizeof want, "qor: menu art: 512x128 %016llx swapped\n", static_cast<unsigned long long>(hash));
    EXPECT_NE(log.find(want), std::string::npos) << log;
}

struct BankCase {
    int bank;
    int removed;  // European file taken away
};
class MenuArtBank : public MenuArt, public ::testing::WithParamInterface<BankCase> {};

// One European file is deleted from a full set, so the message shows which number the code worked
// out. After the refusal there must be no partial index: the key stays 0 and a swap does nothing.
TEST_P(MenuArtBank, ReadsTheBanksFileNumbersAndRefusesWithoutIndex) {
    const BankCase &c = GetParam();
    const ArtData d = WriteArt("art_bank", c.bank, true);
    char path[64];
    snprintf(path, sizeof path, "/phnqeu1/%05d.bin", c.removed);
    ASSERT_EQ(unlink((d.root + path).c_str()), 0) << "the bank's file is " << c.removed;
    EXPECT_EQ(MenuLabels_Art(d.root.c_str(), c.bank, msg_, sizeof msg_), -1);
    EXPECT_EQ(std::string(msg_), d.root + path + " is missing or cannot be read");
    EXPECT_EQ(MenuLabels_ArtKey(), 0u);
    std::vector<u8> px = mlfix::Rgba(d.usStrip);
    EXPECT_EQ(MenuLabels_ArtSwap(reinterpret_cast<unsigned *>(px.data()), 512, 128), 0);
}
// By the formula in EuropeanFile, bank 2 gives 448 + 62 + 3 = 513 and 2 + 5 = 7, bank 1 gives 448
// + 31 + 3 = 482, and bank 4 gives 4 + 5 = 9.
INSTANTIATE_TEST_SUITE_P(All, MenuArtBank,
                         ::testing::Values(BankCase{2, 513}, BankCase{2, 7}, BankCase{1, 482}, BankCase{4, 9}));

TEST_F(MenuArt, BadBanksAndMissingUsaFilesGiveMinusOne) {
    const ArtData d = WriteArt("art_bad", 3, true);
    // Banks run from 1 to 4, so 0 and 5 lie just outside.
    EXPECT_EQ(MenuLabels_Art(d.root.c_str(), 0, msg_, sizeof msg_), -1);
    EXPECT_EQ(MenuLabels_Art(d.root.c_str(), 5, msg_, sizeof msg_), -1);
    ASSERT_EQ(unlink((d.root + "/phnqus1/00448.bin").c_str()), 0);
    EXPECT_EQ(MenuLabels_Art(d.root.c_str(), 3, msg_, sizeof msg_), -1);
    EXPECT_NE(strstr(msg_, "00448.bin is missing"), nullptr) << msg_;
}

// ---- language art ----

struct LangData {
    std::string root;
    std::vector<mlfix::Texture> textures;
};

// Writes a selector of seven pictures, each with its own seed so that a wrong entry shows up in
// the pixel comparison. Entry 1 alone is 256 x 512, the others are 32 x 32. padTo lets a case
// enlarge the file.
LangData WriteSelector(const std::string &name, size_t padTo = 0) {
    LangData d{Test_TempDir(name), {}};
    mkdir((d.root + "/phnqeu0").c_str(), 0755);
    for (int i = 0; i < 7; i++) {
        const int w = i == 1 ? 256 : 32, h = i == 1 ? 512 : 32;
        d.textures.push_back(mlfix::Pattern(i % 2 ? mlfix::kPsmT8 : mlfix::kPsmT4, w, h, static_cast<u32>(i)));
    }
    const std::string file = Test_StoredBytePairs(mlfix::Table({mlfix::TextureFile(d.textures)}));
    EXPECT_TRUE(mlfix::WriteFile(d.root + "/phnqeu0/00001.bin", file, padTo));
    return d;
}

struct LangCase {
    const char *what;
    unsigned id;
    size_t padTo;
    int hashSlot;  // 0 unknown, 1 filled with the picture's hash, 2 filled with another
    int want, w, h, entry;
};
class LanguageArt : public MenuArt, public ::testing::WithParamInterface<LangCase> {};

TEST_P(LanguageArt, GivesTheSelectorPicturesOfTheRightSizeAndHash) {
    const LangCase &c = GetParam();
    const LangData d = WriteSelector("lang_art", c.padTo);
    Test_SetSwitches({("QOR_DATA=" + d.root).c_str()});
    // Holds for every case, also those whose picture is refused: availability does not depend on
    // the file's size or the hash.
    EXPECT_EQ(MenuLabels_LanguageArtAvailable(), 1);
    if (c.hashSlot) {
        const std::vector<u8> rgba = mlfix::Rgba(d.textures[6]);
        const u64 h = ml_fnv(rgba.data(), rgba.size());
        // Adding 1 gives a hash that cannot match. With hashSlot 0 no hash is set, and 513 must
        // still be given.
        MenuLabels_SetLanguageArtHashForTest(513, c.hashSlot == 1 ? h : h + 1, true);
    }
    unsigned char *px = nullptr;
    unsigned w = 0, h = 0;
    EXPECT_EQ(MenuLabels_LanguageArtPixels(c.id, &px, &w, &h), c.want) << c.what;
    if (c.want) {
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(w, static_cast<unsigned>(c.w));
        EXPECT_EQ(h, static_cast<unsigned>(c.h));
        const std::vector<u8> want = mlfix::Rgba(d.textures[static_cast<size_t>(c.entry)]);
        EXPECT_EQ(memcmp(px, want.data(), want.size()), 0) << c.what;
    } else {
        EXPECT_EQ(px, nullptr);
    }
    // The caller owns the pixels; after a refusal px is null, which free accepts.
    free(px);
}
// Ids do not follow entry order: 513 is entry 6 and 514 is entry 5. The padded case differs from
// the plain 513 case only in file size, 2097152 bytes, and must be refused.
INSTANTIATE_TEST_SUITE_P(
    All, LanguageArt,
    ::testing::Values(LangCase{"512: entry 1", 512, 0, 0, 1, 256, 512, 1},
                      LangCase{"513: entry 6", 513, 0, 0, 1, 32, 32, 6},
                      LangCase{"514: entry 5", 514, 0, 0, 1, 32, 32, 5},
                      LangCase{"513 with its hash", 513, 0, 1, 1, 32, 32, 6},
                      LangCase{"513 with another hash", 513, 0, 2, 0, 0, 0, 0},
                      LangCase{"515", 515, 0, 0, 0, 0, 0, 0},
                      LangCase{"a 2 MiB selector", 513, 2u << 20, 0, 0, 0, 0, 0}));

TEST_F(MenuArt, NoSelectorNoLanguageArt) {
    Test_SetSwitches({("QOR_DATA=" + Test_TempDir("lang_none")).c_str()});
    EXPECT_EQ(MenuLabels_LanguageArtAvailable(), 0);
    unsigned char *px = nullptr;
    unsigned w = 0, h = 0;
    EXPECT_EQ(MenuLabels_LanguageArtPixels(512, &px, &w, &h), 0);
    EXPECT_EQ(MenuLabels_LanguageArtPixels(512, nullptr, &w, &h), 0);
}
}  // namespace
