// Menu archive readers: reading the USA files, packed screens, offset tables and the texture
// decoder over files made by the fixture writers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "menutext/menu_labels.h"
#include "support/byte_pair_file.h"
#include "support/menu_archive_files.h"
#include "support/test_support.h"

namespace {
// Checks the C readers of the menu archives against small files made in memory or in a temporary
// folder. The tests follow the data: a file is read and checked into a context, a screen is found
// through its offset table and unpacked from byte pairs, and a texture in it is decoded to RGBA
// with a chosen palette. The context holds the files, the memory and the first failure message, so
// a test that expects another message takes a new one. The table of known files is global and is
// put back around each file test.
const u8 *U(const std::string &s) { return reinterpret_cast<const u8 *>(s.data()); }

// Owns one reader context for a test and frees it, with what was allocated from it, at the end of
// the scope. The conversions let it be passed straight to the ml_ functions. A copy would free the
// same context twice, so pass it on as the plain pointer.
struct Ctx {
    MlCtx *c = ml_ctx_new();
    ~Ctx() { ml_ctx_free(c); }
    MlCtx *operator->() { return c; }
    operator MlCtx *() { return c; }
};

// Gives each test a temporary folder laid out like the game data. ml_set_file_for_test changes a
// global table, so the table is reset before a test and again after it; otherwise a size or CRC
// set here would reach other tests.
class MlFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ml_reset_files_for_test();
        root_ = Test_TempDir("ml_files");
        mkdir((root_ + "/phnqus1").c_str(), 0755);
    }
    void TearDown() override { ml_reset_files_for_test(); }
    // Pads the number to five digits: 448 gives /phnqus1/00448.bin under the temporary folder.
    std::string Path(int number) {
        char name[32];
        snprintf(name, sizeof name, "/phnqus1/%05d.bin", number);
        return root_ + name;
    }
    std::string root_;
};

// Slot 1 is file 448 of 3,693,312 bytes.
struct ReadCase {
    const char *what;
    long extra;  // bytes beyond the released size; -1: no file
    bool anyDisc;
    bool fillCrc;  // a CRC slot that differs from the file's
    // 0 when the file is read, 1 when it is missing or is not the released one. The result for
    // lack of memory, -1, has its own test below.
    int want;
    // Part of the expected message, or null when the read must succeed and leave no message.
    const char *message;
};
class MlReadOne : public MlFiles, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MlReadOne, ChecksPresenceSizeAndCrc) {
    const ReadCase &c = GetParam();
    if (c.extra >= 0) {
        // The file is filled up with zero bytes to the wanted size, so the size is right or wrong
        // while the contents never match a real file.
        ASSERT_TRUE(mlfix::WriteFile(Path(448), "", static_cast<size_t>(3693312 + c.extra)));
    }
    // The 0 for the size does not ask for an empty file: the matching CRC test below passes the
    // same 0 and still reads 3,693,312 bytes.
    if (c.fillCrc) ml_set_file_for_test(1, 0, 0x12345678u, true);
    Ctx ctx;
    EXPECT_EQ(ml_read_one(ctx, root_.c_str(), 1, c.anyDisc), c.want) << c.what;
    if (c.message) {
        EXPECT_NE(strstr(ctx->why, c.message), nullptr) << ctx->why;
        // The message must name the file as well as the reason, so that a user can tell which one
        // to replace.
        EXPECT_NE(strstr(ctx->why, Path(448).c_str()), nullptr) << ctx->why;
        EXPECT_EQ(ctx->file[1].p, nullptr);
        EXPECT_EQ(ctx->bytes, 0u) << "a refused file keeps nothing";
    } else {
        EXPECT_EQ(ctx->why[0], 0) << ctx->why;
        EXPECT_NE(ctx->file[1].p, nullptr);
    }
}

// Presence is always needed, but accepting any disc lifts both the size and the CRC check. While
// the CRC slot is unfilled, a file of the right size passes whatever it holds.
INSTANTIATE_TEST_SUITE_P(
    All, MlReadOne,
    ::testing::Values(ReadCase{"missing", -1, false, false, 1, "is missing (the game data of the USA release"},
                      ReadCase{"one byte longer", 1, false, false, 1, "is not the file of the USA release"},
                      ReadCase{"one byte longer, any disc", 1, true, false, 0, nullptr},
                      ReadCase{"released size, CRC slot unknown", 0, false, false, 0, nullptr},
                      ReadCase{"released size, filled CRC slot differs", 0, false, true, 1, "is not the file"},
                      ReadCase{"filled CRC slot, any disc", 0, true, true, 0, nullptr}));

TEST_F(MlFiles, AMatchingCrcSlotReadsAndTheCapRefusesWithOutOfMemory) {
    ASSERT_TRUE(mlfix::WriteFile(Path(448), "", 3693312));
    std::string zeros(3693312, '\0');
    // CRC-32 of the zero file, computed by the test's own bitwise loop.
    u32 crc = 0xFFFFFFFFu;
    // The usual reflected CRC-32, low bit first, from a start value of all ones. The inversion at
    // the end is done where the value is handed over, as ~crc.
    for (char ch : zeros) {
        crc ^= static_cast<u8>(ch);
        for (int k = 0; k < 8; k++) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    ml_set_file_for_test(1, 0, ~crc, true);
    Ctx ok;
    EXPECT_EQ(ml_read_one(ok, root_.c_str(), 1, 0), 0) << ok->why;

    Ctx capped;
    // 1,048,576 bytes is less than the 3,693,312 the file needs. The result is -1 and not 1,
    // because the file itself is good.
    capped->cap = 1u << 20;
    EXPECT_EQ(ml_read_one(capped, root_.c_str(), 1, 0), -1);
    EXPECT_STREQ(capped->why, "out of memory");
    EXPECT_EQ(capped->bytes, 0u);
}

// The message kept is that of the first failure, since later ones tend to follow from it. ml_fail
// returns 0 whatever the message.
TEST(MlCtxTest, FirstFailureWinsAndAllocationsAreZeroedAndOwned) {
    Ctx ctx;
    EXPECT_EQ(ml_fail(ctx, "first %d", 1), 0);
    ml_fail(ctx, "second");
    EXPECT_STREQ(ctx->why, "first 1");
    for (int i = 0; i < 600; i++) {
        // Sizes 0, 1 and 2 in turn. A request for 0 bytes still gives a block of its own, whose
        // first byte can be read and is 0.
        u8 *b = static_cast<u8 *>(ml_alloc(ctx, static_cast<u64>(i % 3)));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b[0], 0);
    }
    EXPECT_EQ(ctx->nAllocs, 600);
    // Leaves room for exactly 10 bytes: 11 is refused without using any of it, and 10 still fits
    // afterwards.
    ctx->cap = ctx->bytes + 10;
    EXPECT_EQ(ml_alloc(ctx, 11), nullptr);
    EXPECT_NE(ml_alloc(ctx, 10), nullptr);
}

// ---- byte pairs ----

std::string Packed(const std::string &blocks, u32 size) {
    // The head has two words: the size after unpacking, then the number of block bytes that
    // follow. Tests damage either one by its offset, 0 or 4.
    std::string s;
    mlfix::Put32(s, size);
    mlfix::Put32(s, static_cast<u32>(blocks.size()));
    return s + blocks;
}

// A table byte over 127 skips that byte less 127 codes and then describes one code: 255 skips 128
// codes and lands on code 128. A smaller byte n describes n + 1 codes in a row. A code whose left
// value is itself is a literal and has no right value. The table ends at code 256.
TEST(MlUnpack, StoredBlocksCopyAndPairsExpandLeftFirst) {
    std::vector<u8> out(64);
    // 255, 128, 254: every code literal.
    const std::string stored = Packed(std::string("\xFF\x80\xFE\x00\x03" "abc", 8), 3);
    EXPECT_EQ(ml_unpack_bytes(U(stored), stored.size(), out.data(), out.size()), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out.data()), 3), "abc");

    // 255: skip to code 128 (literal); 198: skip to code 200 = 'x' 201; 0: code 201 = 'y' 'z';
    // 181: skip to 256, the table's end.
    const std::string table("\xFF\x80\xC6\x78\xC9\x00\x79\x7A\xB5", 9);
    // After the table comes the number of packed bytes, high byte first, here 2. 0xC8 is code 200,
    // which gives 'x' and then code 201, which gives 'y' and 'z'; 'q' stands for itself. The
    // explicit string lengths keep the zero bytes, where a C string would end.
    const std::string pairs = Packed(table + std::string("\x00\x02\xC8q", 4), 4);
    ASSERT_EQ(ml_unpack_bytes(U(pairs), pairs.size(), out.data(), out.size()), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out.data()), 4), "xyzq");
}

// Each file is wrong in one way, so each check is met by itself. The last line unpacks the
// undamaged file into the same buffer, which shows that the failures before it come from the
// damage.
TEST(MlUnpack, DamageAndDepthFail) {
    std::vector<u8> out(1024);
    const std::string good = Test_StoredBytePairs(std::string("hello world"));
    const std::string cutHead = good.substr(0, 7);
    std::string cutBody = good.substr(0, good.size() - 1);
    // The head is brought in line with the shortened file, so that the missing byte is noticed
    // inside the block and not by comparing sizes.
    mlfix::Set32(cutBody, 4, static_cast<u32>(cutBody.size() - 8));
    // The block ends after its first table byte.
    const std::string inTable = Packed(std::string("\xFF", 1), 1);
    // Code 1 = 2 'a' and code 2 = 1 'a': each expansion nests one deeper, past any stack.
    const std::string nested = std::string("\x01\x00\x02\x61\x00\x01\x61\xFF\x83\xFB", 10) +
                               std::string("\x00\x01\x01", 3);
    const std::string deepFile = Packed(nested, 1);
    // Far more room than the file asks for, so that the depth limit and not the capacity ends the
    // endless expansion.
    std::vector<u8> big(1u << 20);
    EXPECT_EQ(ml_unpack_bytes(U(cutHead), cutHead.size(), out.data(), out.size()), -1);
    EXPECT_EQ(ml_unpack_bytes(U(cutBody), cutBody.size(), out.data(), out.size()), -1);
    EXPECT_EQ(ml_unpack_bytes(U(inTable), inTable.size(), out.data(), out.size()), -1);
    EXPECT_EQ(ml_unpack_bytes(U(deepFile), deepFile.size(), big.data(), big.size()), -1) << "nesting past 256";
    // 11 bytes of text into a capacity of 5.
    EXPECT_EQ(ml_unpack_bytes(U(good), good.size(), out.data(), 5), -1) << "output past the capacity";
    EXPECT_EQ(ml_unpack_bytes(U(good), good.size(), out.data(), out.size()), 11);
}

TEST(MlUnpack, PairsMetAgainGiveTheSameBytes) {
    // 255: skip to code 128; 198: skip to code 200 = 'x' 'y'; 0: code 201 = 200 200; 0: code 202 =
    // 201 'z'; 180: skip to 256. Codes 200 and 201 are met again inside and after code 202.
    const std::string table("\xFF\x80\xC6\x78\x79\x00\xC8\xC8\x00\xC9\x7A\xB4", 12);
    // The five packed bytes give xyxyz, xyxy, q, xyxyz and xy: 5 + 4 + 1 + 5 + 2 = 17 bytes.
    const std::string file = Packed(table + std::string("\x00\x05\xCA\xC9q\xCA\xC8", 7), 17);
    std::vector<u8> out(64);
    ASSERT_EQ(ml_unpack_bytes(U(file), file.size(), out.data(), out.size()), 17);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out.data()), 17), "xyxyzxyxyqxyxyzxy");
    // The last packed byte stands for two bytes and just one place is left. A repeated code must
    // be checked against the capacity as strictly as one expanded for the first time.
    EXPECT_EQ(ml_unpack_bytes(U(file), file.size(), out.data(), 16), -1) << "a copy past the capacity";
}

// Runs of 0 to 36 equal bytes, each closed by a changing letter, give the packer pairs worth
// replacing. The size check afterwards makes sure that the blocks really hold pairs and are not
// merely stored.
TEST(MlUnpack, OneMibOfPairBlocksRoundTrips) {
    std::string raw;
    for (int i = 0; raw.size() < (1u << 20); i++) {
        raw.append(static_cast<size_t>(i % 37), '\x40');
        raw.push_back(static_cast<char>('a' + i % 20));
    }
    // The loop stops after the append that passes 1 MiB, so the end is cut to the exact size.
    raw.resize(1u << 20);
    const std::string packed = Test_PackedBytePairs(raw);
    ASSERT_LT(packed.size(), raw.size());
    std::vector<u8> out(raw.size());
    ASSERT_EQ(ml_unpack_bytes(U(packed), packed.size(), out.data(), out.size()), static_cast<long>(raw.size()));
    EXPECT_EQ(memcmp(out.data(), raw.data(), raw.size()), 0);
    // ml_member allocates its own output and reports the length. The block belongs to the caller
    // and not to a context, hence the free below.
    size_t len = 0;
    u8 *member = ml_member(U(packed), packed.size(), 0, &len);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(len, raw.size());
    free(member);
}

// ---- screens ----

TEST_F(MlFiles, ScreensUnpackOnceAndDamageIsReported) {
    const std::string screen1 = mlfix::Table({"first part", "second"});
    const std::string screen2(300, 'z');
    // A third screen whose expansion ends one byte early: its head names one byte more.
    std::string shortScreen = Test_StoredBytePairs(std::string(40, 'q'));
    mlfix::Set32(shortScreen, 0, 41);
    std::string file = mlfix::Table({Test_StoredBytePairs(screen1), Test_StoredBytePairs(screen2), shortScreen});
    // Slot 2 is file 449. Its expected size is set to that of the made file, without a CRC, so
    // that ml_read_one accepts it.
    ml_set_file_for_test(2, static_cast<u32>(file.size()), 0, false);
    ASSERT_TRUE(mlfix::WriteFile(Path(449), file));
    // Slot 0 is file 5. It keeps its released size, so the short archive is filled up to 701,184
    // bytes.
    ASSERT_TRUE(mlfix::WriteFile(Path(5), mlfix::Archive({"raw lettering"}, true), 701184));

    Ctx ctx;
    ASSERT_EQ(ml_read_one(ctx, root_.c_str(), 2, 0), 0) << ctx->why;
    ASSERT_EQ(ml_read_one(ctx, root_.c_str(), 0, 0), 0) << ctx->why;
    MlBuf a{}, b{};
    ASSERT_EQ(ml_screen(ctx, 449, 1, &a), 1) << ctx->why;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(a.p), a.n), screen1);
    // Taken after the first unpack: neither the repeated request, nor the stored file, nor the
    // damaged screen may raise it.
    const int allocs = ctx->nAllocs;
    ASSERT_EQ(ml_screen(ctx, 449, 1, &b), 1);
    EXPECT_EQ(b.p, a.p) << "asked twice, unpacked once";
    EXPECT_EQ(ctx->nAllocs, allocs);
    ASSERT_EQ(ml_screen(ctx, 5, 1, &b), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(b.p), 13), "raw lettering") << "file 5 is stored";
    EXPECT_EQ(ml_screen(ctx, 449, 3, &b), 0);
    EXPECT_STREQ(ctx->why, "a menu archive's compressed part is damaged");
    EXPECT_EQ(ctx->nAllocs, allocs) << "the refused screen keeps no block";

    // This context has read no file, so its archive 449 has no table to look in.
    Ctx other;
    EXPECT_EQ(ml_screen(other, 449, 9, &b), 0);
    EXPECT_STREQ(other->why, "a menu archive is shorter than its table");
    Ctx unknown;
    // 447 is not among the known archives, which is reported differently from a part that is not
    // there.
    EXPECT_EQ(ml_screen(unknown, 447, 1, &b), 0);
    EXPECT_STREQ(unknown->why, "the catalogue names more archives than there is room for");
}

// ---- strict tables ----

struct TableCase {
    const char *what;
    // The file as words: the count, then one offset more than the count, since the last offset
    // marks the end of the last part.
    std::vector<u32> words;
    int count;
};
class MlStrictTable : public ::testing::TestWithParam<TableCase> {};
TEST_P(MlStrictTable, Counts) {
    std::string s;
    for (u32 w : GetParam().words) mlfix::Put32(s, w);
    EXPECT_EQ(ml_table_count(U(s), s.size()), GetParam().count) << GetParam().what;
}
// For count 2 the table takes 4 + 3 * 4 = 16 bytes, so the first offset may be 16 but not 12. The
// last offset may equal the file's size, as 24 does in the valid case. In the last case 15 and 14
// both become 12, which is the end of a table of count 1 and of the file; the one part is empty.
INSTANTIATE_TEST_SUITE_P(All, MlStrictTable,
                         ::testing::Values(TableCase{"valid", {2, 16, 20, 24, 0, 0}, 2},
                                           TableCase{"shorter than 12 bytes", {1, 12}, 0},
                                           TableCase{"count 0", {0, 8, 8}, 0},
                                           TableCase{"count past 16384", {16385, 12, 12}, 0},
                                           TableCase{"first offset inside the table", {2, 12, 20, 20, 0}, 0},
                                           TableCase{"offsets going back", {2, 16, 20, 18, 0}, 0},
                                           TableCase{"offset past the end", {2, 16, 20, 24}, 0},
                                           TableCase{"low bits cleared", {1, 15, 14}, 1}));

// Parts are counted from 1. A number outside the table gives length 0 rather than a failure, so
// callers must look at the length.
TEST(MlParts, RunBetweenOffsetsAndEmptyOutside) {
    const std::string t = mlfix::Table({"abcd", "efgh"});
    const MlBuf p2 = ml_part(U(t), t.size(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p2.p), p2.n), "efgh");
    EXPECT_EQ(ml_part(U(t), t.size(), 3).n, 0u);
    EXPECT_EQ(ml_part(U(t), t.size(), 0).n, 0u);
}

// ---- textures ----

struct TexCase {
    const char *what;
    u32 psm;
    int w, h;
};
class MlTexture : public ::testing::TestWithParam<TexCase> {};

TEST_P(MlTexture, DecodesToItsSourceColoursAndHash) {
    const TexCase &c = GetParam();
    const mlfix::Texture t = mlfix::Pattern(c.psm, c.w, c.h, 3);
    // A different seed, so that mixing up the two textures or their palettes shows in the colours.
    const mlfix::Texture second = mlfix::Pattern(c.psm, c.w, c.h, 11);
    const std::string file = mlfix::TextureFile({t, second});
    ASSERT_EQ(ml_is_texture_file(U(file), file.size()), 1);
    int width = 0;
    ASSERT_EQ(ml_entry_width(U(file), file.size(), 1, &width), 1);
    EXPECT_EQ(width, c.w);
    Ctx ctx;
    MlTex out{};
    // The last two numbers are the texture and the palette, both counted from 0 and chosen apart.
    ASSERT_EQ(ml_texture_palette(ctx, U(file), file.size(), 0, 0, &out), 1) << ctx->why;
    const std::vector<u8> want = mlfix::Rgba(t);
    ASSERT_EQ(out.w, c.w);
    ASSERT_EQ(out.h, c.h);
    EXPECT_EQ(memcmp(out.rgba, want.data(), want.size()), 0) << c.what;
    // The hash is taken over the decoded RGBA bytes, not over the stored indices.
    EXPECT_EQ(out.hash, ml_fnv(want.data(), want.size()));
    // The second texture's indices with the first one's palette.
    mlfix::Texture mixed = second;
    // The expected picture is built by swapping the palette before the fixture decodes it.
    mixed.palette = t.palette;
    const std::vector<u8> wantMixed = mlfix::Rgba(mixed);
    ASSERT_EQ(ml_texture_palette(ctx, U(file), file.size(), 1, 0, &out), 1) << ctx->why;
    EXPECT_EQ(memcmp(out.rgba, wantMixed.data(), wantMixed.size()), 0) << c.what;
}

// A PSMT8 page is 128 x 64 texels and a PSMT4 page 128 x 128. The sizes cover textures smaller
// than a page, several pages side by side and pages below each other.
INSTANTIATE_TEST_SUITE_P(All, MlTexture,
                         ::testing::Values(TexCase{"PSMT8 256x128", mlfix::kPsmT8, 256, 128},
                                           TexCase{"PSMT8 32x32", mlfix::kPsmT8, 32, 32},
                                           TexCase{"PSMT8 512x64", mlfix::kPsmT8, 512, 64},
                                           TexCase{"PSMT4 128x256", mlfix::kPsmT4, 128, 256},
                                           TexCase{"PSMT4 64x16", mlfix::kPsmT4, 64, 16}));

TEST(MlTextureColours, Psmt8IndexSixteenTakesWordEightAndNibblesSplitByAddress) {
    // Index 16 everywhere but in the second texel, over a palette of zeros, so that a lookup of
    // any word other than the two set below gives 0.
    mlfix::Texture t{mlfix::kPsmT8, 16, 16, std::vector<u8>(256, 16), std::vector<u32>(256, 0)};
    t.index[1] = 8;
    std::string file = mlfix::TextureFile({t});
    // Colour words as stored: word 8 and word 16 of the colour block.
    u32 table = 0, col = 0;
    // Word 1 of the file gives the entry's place in words. The entry's first word points to the
    // pixel block and its second to the colour block.
    ml_get32(U(file), file.size(), 4, &table);
    ml_get32(U(file), file.size(), (table + 1) * 4, &col);
    // The block has a head of 96 bytes before its colours. PSMT8 palettes are stored with bits 3
    // and 4 of the index exchanged, so 16 reads word 8 and 8 reads word 16.
    mlfix::Set32(file, col * 4 + 96 + 8 * 4, 0x80111111u);
    mlfix::Set32(file, col * 4 + 96 + 16 * 4, 0x80222222u);
    Ctx ctx;
    MlTex out{};
    ASSERT_EQ(ml_texture_palette(ctx, U(file), file.size(), 0, 0, &out), 1) << ctx->why;
    u32 first = 0, second = 0;
    memcpy(&first, out.rgba, 4);
    memcpy(&second, out.rgba + 4, 4);
    EXPECT_EQ(first, 0x80111111u) << "index 16 takes word 8";
    EXPECT_EQ(second, 0x80222222u) << "index 8 takes word 16";
}

// An upload taller than its page row with buffer width 0: rows 32 on write the same pages again,
// and the pixel uploaded last is the one a texel reads.
struct OverlapCase {
    const char *what;
    uint32_t rows;  // upload rows; from row 32 on they come from the second texture's upload
};
class MlTextureOverlap : public ::testing::TestWithParam<OverlapCase> {};

// The 128 x 64 texels of one byte are uploaded as 64 x 32 pixels of four bytes, 8192 bytes either
// way. The test joins two such uploads into one taller one and works out, word by word, which of
// them each texel must show.
TEST_P(MlTextureOverlap, TheLastUploadedPixelWins) {
    const OverlapCase &c = GetParam();
    const mlfix::Texture first = mlfix::Pattern(mlfix::kPsmT8, 128, 64, 3);
    const mlfix::Texture second = mlfix::Pattern(mlfix::kPsmT8, 128, 64, 8);
    const mlfix::Upload a = mlfix::SwizzleCt32(first), b = mlfix::SwizzleCt32(second);
    ASSERT_EQ(a.w, 64u);
    ASSERT_EQ(a.h, 32u);
    std::string file = mlfix::TextureFile({first});
    u32 pix = 0;
    ml_get32(U(file), file.size(), 2 * 4, &pix);
    // The old 96-byte head, the 32 rows of the first upload, then the wanted rows of the second at
    // 64 * 4 = 256 bytes each: 16 rows, or 4096 bytes, for a height of 48.
    std::string block = file.substr(pix * 4, 96) + a.bytes + b.bytes.substr(0, (c.rows - 32) * 64 * 4);
    // The upload's size is one 64-bit value with the rows in the upper half and the width in the
    // lower.
    mlfix::Set64(block, 48, static_cast<uint64_t>(c.rows) << 32 | 64);
    // The entry is pointed at the file's present end, in words, so this must come before the block
    // is appended.
    mlfix::Set32(file, 2 * 4, static_cast<u32>(file.size() / 4));
    mlfix::Set32(file, 2 * 4 + 24, 0);
    file += block;
    // The words the second upload's rows reach, then each texel's index from the upload that wrote
    // its word last.
    std::vector<bool> late(1u << 18, false);
    // Row y + 32 of the upload falls on the same words as row y, so y itself gives the place. The
    // upload is located as 32-bit pixels with a buffer one page wide.
    for (uint32_t y = 0; y + 32 < c.rows; y++)
        for (uint32_t x = 0; x < 64; x++) late[gs_layout::Locate(0, 1, 0, x, y).word] = true;
    mlfix::Texture want = first;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++) {
            const gs_layout::Loc l = gs_layout::Locate(0, 2, mlfix::kPsmT8, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            // One word holds four PSMT8 texels, so a single repeated row of 64 words changes 256
            // texels, which do not lie in one row of the picture.
            if (late[l.word]) want.index[static_cast<size_t>(y) * 128 + x] = second.index[static_cast<size_t>(y) * 128 + x];
        }
    Ctx ctx;
    MlTex out{};
    ASSERT_EQ(ml_texture_palette(ctx, U(file), file.size(), 0, 0, &out), 1) << ctx->why;
    const std::vector<u8> rgba = mlfix::Rgba(want);
    EXPECT_EQ(memcmp(out.rgba, rgba.data(), rgba.size()), 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(All, MlTextureOverlap,
                         ::testing::Values(OverlapCase{"the whole page row again", 64},
                                           OverlapCase{"half of the page row again", 48},
                                           OverlapCase{"one row again", 33}));

struct RefuseCase {
    const char *what;
    // Damages a valid file; entry is the byte offset of its one texture entry.
    void (*spoil)(std::string &file, u32 entry);
    // 0 means a texture the decoder does not take, which leaves no message, and -1 means a damaged
    // file, which does. In both cases out keeps its null pixels.
    int want;
    const char *message;
};
class MlTextureRefusal : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(MlTextureRefusal, GivesZeroOrFailsWithOneMessage) {
    const RefuseCase &c = GetParam();
    std::string file = mlfix::TextureFile({mlfix::Pattern(mlfix::kPsmT8, 64, 64, 1)});
    c.spoil(file, 2 * 4);
    Ctx ctx;
    MlTex out{};
    EXPECT_EQ(ml_texture_palette(ctx, U(file), file.size(), 0, 0, &out), c.want) << c.what;
    if (c.message) {
        EXPECT_STREQ(ctx->why, c.message) << c.what;
    } else {
        EXPECT_EQ(ctx->why[0], 0) << c.what << ": " << ctx->why;
    }
    EXPECT_EQ(out.rgba, nullptr);
}

// Reads the entry's 64-bit texture register. The pixel format is in bits 20 to 25 and the power of
// two of the width in bits 26 to 29, the fields that the cases below change.
u64 Tex0Of(const std::string &f, u32 entry) {
    u64 v = 0;
    ml_get64(reinterpret_cast<const u8 *>(f.data()), f.size(), entry + 48, &v);
    return v;
}

// A width power of 10 means 2^10 = 1024 texels, and a cleared format field means PSMCT32. In the
// wrapping case the word offset 0x40000008 times 4 is 0x100000020; kept in 32 bits it would be
// 0x20, inside the file, so the product has to be formed in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    All, MlTextureRefusal,
    ::testing::Values(
        RefuseCase{"1024 wide", [](std::string &f, u32 e) { mlfix::Set64(f, e + 48, (Tex0Of(f, e) & ~(15ull << 26)) | 10ull << 26); }, 0, nullptr},
        RefuseCase{"PSMCT32", [](std::string &f, u32 e) { mlfix::Set64(f, e + 48, Tex0Of(f, e) & ~(63ull << 20)); }, 0, nullptr},
        RefuseCase{"buffer width word 256", [](std::string &f, u32 e) { mlfix::Set32(f, e + 24, 256); }, 0, nullptr},
        RefuseCase{"uncovered texel: a smaller upload",
                   [](std::string &f, u32 e) {
                       u32 pix = 0;
                       ml_get32(reinterpret_cast<const u8 *>(f.data()), f.size(), e, &pix);
                       // 16 x 16 pixels of four bytes fill 1024 bytes, while 64 x 64 texels need
                       // 4096. The rest would be read from memory that nothing was uploaded to.
                       mlfix::Set64(f, pix * 4 + 48, 16ull << 32 | 16);
                   },
                   0, nullptr},
        RefuseCase{"entry outside the file", [](std::string &f, u32) { mlfix::Set32(f, 4, 0x10000); }, 0, nullptr},
        RefuseCase{"pixel block word offset wraps at 32 bits",
                   [](std::string &f, u32 e) { mlfix::Set32(f, e, 0x40000000u + 8); }, -1,
                   "a texture in a menu archive lies outside its file"},
        RefuseCase{"colour block outside", [](std::string &f, u32 e) { mlfix::Set32(f, e + 4, 0x40000010u); }, -1,
                   "a texture's colours in a menu archive lie outside its file"},
        RefuseCase{"pixels past the end: the pixel block's head is the file's last bytes",
                   [](std::string &f, u32 e) {
                       u32 pix = 0;
                       ml_get32(reinterpret_cast<const u8 *>(f.data()), f.size(), e, &pix);
                       const std::string head = f.substr(pix * 4, 96);
                       // Set before the append, while the file's size is still the place where the
                       // moved head will start. The head still asks for the full upload, but four
                       // bytes follow it.
                       mlfix::Set32(f, e, static_cast<u32>(f.size() / 4));
                       f += head + "0123";
                   },
                   -1, "a texture's pixels in a menu archive lie outside its file"},
        RefuseCase{"upload outside the menus' memory",
                   [](std::string &f, u32 e) {
                       u32 pix = 0;
                       ml_get32(reinterpret_cast<const u8 *>(f.data()), f.size(), e, &pix);
                       // With a buffer 63 pages wide, each 32 rows move on by 63 pages. The last
                       // of 4095 rows lies in page row 127, from page 127 * 63 = 8001 on, while
                       // the GS has 512 pages. The file is also far too short for such an upload,
                       // so the message shows that the memory is checked first.
                       mlfix::Set32(f, e + 24, 63);
                       mlfix::Set64(f, pix * 4 + 48, 4095ull << 32 | 64);
                   },
                   -1, "a texture in a menu archive is uploaded outside the memory menus use"}));

TEST(MlTextureFile, CutShortAndPaletteOutsideFail) {
    // Two contexts are used because the first message would stay in a shared one.
    const std::string file = mlfix::TextureFile({mlfix::Pattern(mlfix::kPsmT4, 32, 32, 1)});
    Ctx a, b;
    MlTex out{};
    // Seven bytes end inside the second word, which gives the place of the first entry.
    EXPECT_EQ(ml_texture_palette(a, U(file), 7, 0, 0, &out), -1);
    EXPECT_STREQ(a->why, "a texture file in a menu archive is cut short");
    // Texture 0 exists and just the palette number is out of range, so the two numbers have to be
    // checked apart.
    EXPECT_EQ(ml_texture_palette(b, U(file), file.size(), 0, 1u << 28, &out), -1);
    EXPECT_STREQ(b->why, "a palette in a menu archive lies outside its texture table");
}
}  // namespace
