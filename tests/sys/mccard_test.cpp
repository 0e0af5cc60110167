// Memory-card save files: the checksum, the names, "icon.sys", and the stepwise operations on
// the emulated card.
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "port/console/memory_card.h"
#include "port/core/env.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/mccard.h"

namespace {
constexpr int kSaveBytes = 16384;

// Copies the four bytes, so `at` need not be aligned for a u32. The result is in the byte order of
// the machine.
u32 Word(const std::vector<u8> &b, size_t at) {
    u32 v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

struct SumCase {
    const char *name;
    std::vector<u8> bytes;  // the buffer before the call
    s32 size;
    // 1 computes the sum and stores it in the buffer, 0 compares it with the sum already stored
    // there.
    s32 write;
    // 0 when the sum was stored or matches, 1 when it differs or the size is not positive.
    s32 result;
    std::vector<u8> after;  // the buffer after the call (empty: unchanged)
};
// Found by GoogleTest when it prints a parameter, so a failing case shows its name instead of the
// bytes of the struct.
void PrintTo(const SumCase &c, std::ostream *os) { *os << c.name; }

// Builds a 12-byte buffer: two words for the stored sum, then four bytes of content. The content
// is summed as 16-bit little-endian values; the high byte of the sum goes into the first word and
// the low byte into the second, so 0x0604 is stored as 6 and 4.
std::vector<u8> Sum12(u32 w0, u32 w1) {
    std::vector<u8> b(12, 0);
    memcpy(b.data(), &w0, 4);
    memcpy(b.data() + 4, &w1, 4);
    b[8] = 1, b[9] = 2, b[10] = 3, b[11] = 4;  // 0x0201 + 0x0403 = 0x0604
    return b;
}

class Checksum : public ::testing::TestWithParam<SumCase> {};

TEST_P(Checksum, StoresAndVerifies) {
    const SumCase &c = GetParam();
    std::vector<u8> buf = c.bytes;
    buf.resize(buf.size() + 4);  // the routine must not touch what lies past `size`
    EXPECT_EQ(McCard_Checksum(reinterpret_cast<u32 *>(buf.data()), c.size, c.write), c.result);
    // The expected buffer grows by the same four zero bytes, so the comparison covers the bytes
    // past `size` too.
    std::vector<u8> want = c.after.empty() ? c.bytes : c.after;
    want.resize(want.size() + 4);
    EXPECT_EQ(buf, want);
}

// The sum keeps 16 bits: 0xFFFF + 0x0002 = 0x10001 is stored as 0 and 1. An odd last byte counts
// as the low half of a value, so 0x7F adds 0x007F. With eight bytes there is no content after the
// two sum words, and both become 0. A size of zero or less is refused before anything is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, Checksum,
    ::testing::Values(
        SumCase{"fresh_store", Sum12(0xAAAAAAAA, 0xBBBBBBBB), 12, 1, 0, Sum12(6, 4)},
        SumCase{"stored_sum_verifies", Sum12(6, 4), 12, 0, 0, {}},
        SumCase{"changed_word_is_refused",
                [] {
                    auto b = Sum12(6, 4);
                    // The content now sums to 0x0201 + 0x0409 = 0x060A. The high byte still
                    // matches the stored 6, but the low byte is 0x0A and no longer 4.
                    b[10] = 9;
                    return b;
                }(),
                12,
                0,
                1,
                {}},
        SumCase{"high_byte_alone_right_is_refused", Sum12(6, 5), 12, 0, 1, {}},
        SumCase{"low_byte_alone_right_is_refused", Sum12(7, 4), 12, 0, 1, {}},
        SumCase{"empty_buffer", Sum12(1, 2), 0, 1, 1, {}}, SumCase{"negative_size", Sum12(1, 2), -5, 1, 1, {}},
        SumCase{"eight_bytes_sum_to_zero", std::vector<u8>(8, 0xEE), 8, 1, 0, std::vector<u8>(8, 0)},
        SumCase{"odd_byte_is_a_low_byte", {0, 0, 0, 0, 0, 0, 0, 0, 0x7F}, 9, 1, 0, {0, 0, 0, 0, 0x7F, 0, 0, 0, 0x7F}},
        SumCase{"carry_is_dropped",
                {1, 1, 1, 1, 1, 1, 1, 1, 0xFF, 0xFF, 0x02, 0x00},
                12,
                1,
                0,
                {0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0x02, 0x00}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(McCardNames, GameSaveAndReplaySlots) {
    McCardFile f;
    // Fills the record with a nonzero byte, so the check of the last byte of `dir` can tell a
    // cleared buffer from one that was merely given a short string.
    memset(&f, 0x5A, sizeof f);
    McCardFile_SetNames(&f, "KLXM3", -1, -1, 0);
    EXPECT_STREQ(f.dir, "BAKVRL-83016KLXM3");
    EXPECT_STREQ(f.dataPath, "/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3");
    EXPECT_STREQ(f.sysPath, "/BAKVRL-83016KLXM3/icon.sys");
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(f.iconPath[i], "/BAKVRL-83016KLXM3/klxsm.ico");
        EXPECT_STREQ(f.iconName[i], "klxsm.ico");
    }
    EXPECT_EQ(f.dir[127], 0);  // cleared first

    // A slot of 0 or more is appended as two digits, so 3 becomes "03", while the -1 above adds
    // nothing. The last argument selects the other icon file name.
    McCardFile_SetNames(&f, "KLXM3R", 3, -1, 1);
    EXPECT_STREQ(f.dir, "BAKVRL-83016KLXM3R03");
    EXPECT_STREQ(f.dataPath, "/BAKVRL-83016KLXM3R03/BAKVRL-83016KLXM3R03");
    EXPECT_STREQ(f.iconPath[2], "/BAKVRL-83016KLXM3R03/klxsmr.ico");
    EXPECT_STREQ(f.iconName[0], "klxsmr.ico");
}

// Checks the file by offset: the mark at 0, the title's line break at 6, sixteen colour words at
// 16, twenty-eight float words at 80, the title at 192 and three icon names of 64 bytes each from
// 260. These end at 260 + 3 * 64 = 452, and the rest up to the file's size must be zero. The 16
// extra bytes catch a write past the end.
TEST(McCardIconSys, LayoutAndFloatBits) {
    McCardFile f{};
    McCardFile_SetNames(&f, "KLXM3", -1, -1, 0);
    strcpy(f.title, "\x82\x6a\x82\x6b");
    f.titleBreak = 24;
    std::vector<u8> sys(kMcIconSysSize + 16, 0xCC);
    McCard_BuildIconSys(&f, sys.data());
    EXPECT_EQ(std::string(reinterpret_cast<char *>(sys.data()), 4), "PS2D");
    EXPECT_EQ(sys[6] | (sys[7] << 8), 24);
    EXPECT_EQ(Word(sys, 12), 96u);
    const u32 corners[16] = {255, 128, 0, 0, 255, 128, 0, 0, 128, 128, 128, 0, 128, 128, 128, 0};
    for (int i = 0; i < 16; i++) EXPECT_EQ(Word(sys, 16 + 4 * i), corners[i]) << i;
    // Compared as bit patterns because some values are one step below the nearest float.
    // 0x3E999999 stands where the literal 0.3f would give 0x3E99999A, and 0x3E4CCCCC where 0.2f
    // would give 0x3E4CCCCD, so writing the plain literals would change the file.
    const u32 bits[28] = {0x3F000000, 0x3F000000, 0x3F000000, 0,          0x3F000000, 0x3F000000, 0x3F000000,
                          0,          0x3F000000, 0x3F000000, 0x3F000000, 0,          0x3E999999, 0x3E999999,
                          0x3CF5C28F, 0,          0x3E999999, 0x3E4CCCCC, 0x3E4CCCCC, 0,          0x3E0F5C28,
                          0x3E0F5C28, 0x3E4CCCCC, 0,          0x3E800000, 0x3E800000, 0x3E800000, 0};
    for (int i = 0; i < 28; i++) EXPECT_EQ(Word(sys, 80 + 4 * i), bits[i]) << i;
    // Five bytes: the four of the title and its terminating zero.
    EXPECT_EQ(memcmp(sys.data() + 192, f.title, 5), 0);
    for (int i = 0; i < 3; i++) EXPECT_STREQ(reinterpret_cast<char *>(sys.data() + 260 + 64 * i), "klxsm.ico");
    for (int i = 452; i < kMcIconSysSize; i++) ASSERT_EQ(sys[i], 0) << i;
    for (int i = kMcIconSysSize; i < kMcIconSysSize + 16; i++) ASSERT_EQ(sys[i], 0xCC) << "written past the file";
}

// The fatal codes form three ranges, -11 to -19, -40 to -59 and -70 to -79. The cases take both
// ends of each range and the codes just outside them.
TEST(McCardErrors, FatalRanges) {
    struct {
        s32 code, fatal;
    } cases[] = {{0, 0},   {-1, 0},  {-4, 0},  {-8, 0},  {-10, 0}, {-11, 1}, {-19, 1}, {-20, 0}, {-39, 0},
                 {-40, 1}, {-59, 1}, {-60, 0}, {-69, 0}, {-70, 1}, {-79, 1}, {-80, 0}, {-200, 0}};
    for (auto c : cases) EXPECT_EQ(McCard_IsFatalError(c.code), c.fatal) << c.code;
}

// The operations on the emulated card, each stepped as the flows do.
class McCardOps : public ::testing::Test {
protected:
    // Gives each test an empty card in its own temporary folder. The variable has to be set before
    // the environment and card resets, so that they start from the new folder. The heap is reset
    // before the icon is allocated, since a later reset would drop that block.
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        card = Test_TempDir("mccard") + "/saves";
        setenv("QOR_SAVES", card.c_str(), 1);
        // The setting names the parent folder, while the files of the first port appear in "card1"
        // below it. The tests look for them there directly.
        card += "/card1";
        Port_EnvResetForTest();
        Port_McResetForTest();
        McCard_ResetForTest();
        McCard_Init();
        McCardFile_SetNames(&file, "KLXM3", -1, -1, 0);
        icon.assign(kMcGameIconSize, 0);
        // A pattern that changes from byte to byte, so a shifted or partly written icon is
        // noticed.
        for (size_t i = 0; i < icon.size(); i++) icon[i] = static_cast<u8>(i * 7);
        iconAddr = Heap_Alloc(kMcGameIconSize, 32, 0, kHeapAny);
        memcpy(Port_Ptr(iconAddr), icon.data(), icon.size());
        file.icon = iconAddr;
        file.iconSize = kMcGameIconSize;
    }
    void TearDown() override {
        Port_McResetForTest();
        Test_ClearSwitches();
    }
    // Steps an operation until it completes; -1 when it stays unfinished.
    template <class Op>
    int Run(Op op) {
        McCard_ResetStep();
        for (int i = 0; i < 100; i++)
            if (op()) return i + 1;
        return -1;
    }
    std::string Path(const char *name) { return card + name; }
    McCardFile file{};
    std::vector<u8> icon;
    GAddr iconAddr = 0;
    std::string card;
};

// The operations run on one card and build on each other: the save must be created before its data
// is written, and the later reads and checks find what the write left.
TEST_F(McCardOps, CreateWriteReadAndNeed) {
    EXPECT_GT(Run([&] { return McCard_CreateSave(0, &file); }), 0);
    std::string sys = Test_ReadFile(Path(file.sysPath));
    ASSERT_EQ(sys.size(), static_cast<size_t>(kMcIconSysSize));
    EXPECT_EQ(sys.substr(0, 4), "PS2D");
    EXPECT_EQ(Test_ReadFile(Path(file.iconPath[0])), std::string(icon.begin(), icon.end()));
    // Called directly and not through Run(), which would reset the step and start the operation
    // anew.
    EXPECT_EQ(McCard_CreateSave(0, &file), 1);  // the call after completion clears the command
    EXPECT_EQ(gMcCardCmd, 0);
    EXPECT_GT(Run([&] { return McCard_CreateSave(0, &file); }), 0);  // the folder exists: fine

    std::vector<u8> data(kSaveBytes);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<u8>(i ^ 0x35);
    EXPECT_GT(Run([&] { return McCard_WriteSave(0, data.data(), kSaveBytes, &file); }), 0);
    EXPECT_EQ(Test_ReadFile(Path(file.dataPath)), std::string(data.begin(), data.end()));

    std::vector<u8> back(kSaveBytes);
    EXPECT_GT(Run([&] { return McCard_ReadFile(0, back.data(), kSaveBytes, &file); }), 0);
    EXPECT_EQ(back, data);
    // The flag shows that the read returned all the bytes asked for.
    EXPECT_EQ(gMcCardPort[0].flags, kMcFullRead);

    EXPECT_GT(Run([&] { return McCard_CheckFiles(0, &file); }), 0);
    EXPECT_GT(Run([&] { return McCard_CalcNeed(0, &file, 0); }), 0);
    EXPECT_EQ(gMcCardPort[0].fileSize, 0);  // a whole save needs nothing more

    EXPECT_GT(Run([&] { return McCard_LoadFile(0, &file); }), 0);
    EXPECT_EQ(gMcCardPort[0].fileSize, kSaveBytes);
    ASSERT_NE(gMcCardPort[0].loadBuf, 0u);
    EXPECT_EQ(memcmp(Port_Ptr(gMcCardPort[0].loadBuf), data.data(), kSaveBytes), 0);
    // The load buffer comes from the game heap and belongs to the caller once the load is
    // complete.
    Heap_Free(gMcCardPort[0].loadBuf);
}

struct IconCase {
    const char *name;
    int size;  // the icon on the card before the write; -1 none
    bool rewritten;
};
void PrintTo(const IconCase &c, std::ostream *os) { *os << c.name; }
class McCardIcon : public McCardOps, public ::testing::WithParamInterface<IconCase> {};

// The icon on the card is replaced by a run of 'M' of a chosen length before the save is written.
// A run of exactly the right length is kept although its content is not the icon, so the size
// alone decides.
TEST_P(McCardIcon, WriteSaveKeepsOnlyAWholeIcon) {
    const IconCase &c = GetParam();
    EXPECT_GT(Run([&] { return McCard_CreateSave(0, &file); }), 0);
    std::string mark(static_cast<size_t>(c.size < 0 ? 0 : c.size), 'M');
    if (c.size < 0) unlink(Path(file.iconPath[0]).c_str());
    else Test_WriteFile(Path(file.iconPath[0]), mark);
    std::vector<u8> data(100, 1);
    EXPECT_GT(Run([&] { return McCard_WriteSave(0, data.data(), 100, &file); }), 0);
    std::string now = Test_ReadFile(Path(file.iconPath[0]));
    // Compares as many bytes as the icon has. For the longer file this leaves the five bytes after
    // it unchecked.
    if (c.rewritten) EXPECT_EQ(now.substr(0, icon.size()), std::string(icon.begin(), icon.end()));
    else EXPECT_EQ(now, mark);
}

INSTANTIATE_TEST_SUITE_P(Icons, McCardIcon,
                         ::testing::Values(IconCase{"whole_is_kept", kMcGameIconSize, false},
                                           IconCase{"shorter_is_rewritten", 100, true},
                                           IconCase{"longer_is_rewritten", kMcGameIconSize + 5, true},
                                           IconCase{"missing_is_made", -1, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(McCardOps, MissingFilesStopAtTheirStep) {
    std::vector<u8> buf(64);
    EXPECT_EQ(Run([&] { return McCard_CheckFiles(0, &file); }), -1);
    EXPECT_EQ(gMcCardPort[0].syncResult, kMcErrNoFile);
    // The search itself completes on its second call whether or not there is a save; the answer is
    // in syncResult, 0 here and 1 once the save has been created below.
    EXPECT_EQ(Run([&] { return McCard_FindSystemSave(0); }), 2);
    EXPECT_EQ(gMcCardPort[0].syncResult, 0);
    EXPECT_EQ(Run([&] { return McCard_CalcNeed(0, &file, 0); }), -1);
    EXPECT_LT(gMcCardPort[0].syncResult, 0);
    // A read that fails starts over, and the card keeps its handles for the next operations.
    for (int i = 0; i < 3 * kMcHandles; i++) {
        McCard_ResetStep();
        for (int k = 0; k < 3; k++) McCard_ReadFile(0, buf.data(), 64, &file);
    }
    EXPECT_GT(Run([&] { return McCard_CreateSave(0, &file); }), 0);
    EXPECT_EQ(Run([&] { return McCard_FindSystemSave(0); }), 2);
    EXPECT_EQ(gMcCardPort[0].syncResult, 1);
}

// A write that fails leaves its file open at the failed step; the next operation closes it
// without committing, so the card never runs out of handles and the old file stays.
TEST_F(McCardOps, AbandonedWritesReleaseTheirHandles) {
    EXPECT_GT(Run([&] { return McCard_CreateSave(0, &file); }), 0);
    std::vector<u8> old(kSaveBytes, 0x11), fresh(kSaveBytes, 0x22);
    EXPECT_GT(Run([&] { return McCard_WriteSave(0, old.data(), kSaveBytes, &file); }), 0);
    // Twice the number of handles, so losing even one handle per failed write would use them all
    // up before the loop ends. The error would then come from another step, or the final write
    // would fail.
    for (int i = 0; i < 2 * kMcHandles; i++) {
        Port_McFailForTest(1);  // the write's copy can't be started
        EXPECT_EQ(Run([&] { return McCard_WriteSave(0, fresh.data(), kSaveBytes, &file); }), -1);
        EXPECT_EQ(gMcCardPort[0].syncResult, kMcErrNoFile);
    }
    Port_McFailForTest(0);
    // The failed writes got as far as opening the file, yet its old content must still be
    // complete.
    EXPECT_EQ(Test_ReadFile(Path(file.dataPath)), std::string(old.begin(), old.end()));
    EXPECT_GT(Run([&] { return McCard_WriteSave(0, fresh.data(), kSaveBytes, &file); }), 0);
    EXPECT_EQ(Test_ReadFile(Path(file.dataPath)), std::string(fresh.begin(), fresh.end()));
}

TEST(McCardReadBack, GameSaveAndReplayHeader) {
    std::vector<u8> save(16384, 0x41);
    McCard_Checksum(reinterpret_cast<u32 *>(save.data()), 16384, 1);
    EXPECT_EQ(McCard_GameSaveValid(save.data(), 16384), 1);
    // The same valid bytes with a size one short: the size has to be exact, whatever the checksum
    // says.
    EXPECT_EQ(McCard_GameSaveValid(save.data(), 16383), 0);
    EXPECT_EQ(McCard_GameSaveValid(nullptr, 16384), 0);
    // Flips one bit of the content, which changes the 16-bit sum by 1.
    save[5000] ^= 1;
    EXPECT_EQ(McCard_GameSaveValid(save.data(), 16384), 0);

    McFlowHeader h{};
    h.chara[1][4] = 164;
    // The header's sum covers its first 48 bytes. The one nonzero field makes it 164, which fits
    // in the low byte, so the first sum word is 0 and the second 164. Changing another field
    // afterwards without storing a new sum makes the header invalid.
    McCard_Checksum(h.hdrSum, 48, 1);
    EXPECT_EQ(McCard_ReplayHeaderValid(&h), 1);
    EXPECT_EQ(h.hdrSum[0], 0u);
    EXPECT_EQ(h.hdrSum[1], 164u);
    h.chara[0][0] = 1;
    EXPECT_EQ(McCard_ReplayHeaderValid(&h), 0);
}
}  // namespace
