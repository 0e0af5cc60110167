// Costume captions over recording text services: the cache's reuse, names inside and outside
// their text block (with the capped fallback log), faded clips and long names.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/core/costume_caption.h"
#include "port/menutext/game_profile.h"
#include "port/pacing/aspect.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {

struct Sprite {
    float x0, y0, x1, y1;
    s32 alpha;
};
std::vector<std::string> gTexts;
std::vector<Sprite> gSprites;
s32 gWidth = 100;

float Host(f32 v) { return std::bit_cast<float>(v.bits); }
s32 TextId(const char *text, s32) {
    gTexts.push_back(text);
    return 256 + static_cast<s32>(gTexts.size());
}
s32 TextInfo(s32, s32 item) { return item <= 1 ? gWidth : item == 2 ? 64 : 0; }
void SpriteScreen(s32, f32 x0, f32 y0, f32 x1, f32 y1, f32, f32, f32, f32, u32, s32 alpha) {
    gSprites.push_back({Host(x0), Host(y0), Host(x1), Host(y1), alpha});
}
void DefaultEnv() {}
const KrvCostumeNeighbours kFake = {TextId, TextInfo, SpriteScreen, DefaultEnv};

class CostumeCaptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        KrvCostume_ResetForTest();
        KrvCostume_SetNeighboursForTest(&kFake);
        Port_MenusWideSet(0);
        gTexts.clear();
        gSprites.clear();
        gWidth = 100;
        memset(&flash, 0, sizeof flash);
        // A text block of 256 bytes; the storage record's second word names it.
        block = Heap_Alloc(256, 16, 0, kHeapAny);
        memset(Port_Ptr<u8>(block), 0, 256);
        storage = Heap_Alloc(16, 16, 0, kHeapAny);
        memset(Port_Ptr<u8>(storage), 0, 16);
        memcpy(Port_Ptr<u8>(storage + 4), &block, 4);
    }
    void TearDown() override {
        KrvCostume_ResetForTest();
        Test_ClearSwitches();
    }
    void PutName(u32 offset, std::initializer_list<u16> units) {
        u8 *p = Port_Ptr<u8>(block + offset);
        for (u16 u : units) {
            memcpy(p, &u, 2);
            p += 2;
        }
        memset(p, 0, 2);
    }
    void Attach(int chara, int number, int total, GAddr name, GAddr key) {
        const FlashRef ref{-1, 0};
        KrvCostume_AttachCaption(&flash, &ref, chara, number, total, name, key);
    }
    // Draws the caption of `key` at (100, 50) with the alpha multiplier `mul`.
    void Draw(GAddr key, f32 mul = kOne) {
        FlashProp prop{};
        prop.x = f32::fromInt(100);
        prop.y = f32::fromInt(50);
        prop.cx.mul[3] = mul;
        gTexts.clear();
        gSprites.clear();
        const KrvCostumeCaption *e = KrvCostume_Find(key);
        ASSERT_NE(e, nullptr);
        KrvCostume_DrawCaption(Port_Addr(e), &prop);
    }
    static std::string Fmt(const char *english, const char *other, int n, int total = -1) {
        char out[64];
        const char *f = Port_GameProfileEnglish() ? english : other;
        if (total < 0) snprintf(out, sizeof out, f, n);
        else snprintf(out, sizeof out, f, n, total);
        return out;
    }
    Flash flash;
    GAddr block = 0, storage = 0;
};

TEST_F(CostumeCaptionTest, NameInsideItsBlockIsConvertedAndDrawn) {
    // Control units, specials and surrogates are dropped; others become UTF-8.
    PutName(16, {'R', 0x01, 'e', 0xD800, 'd', 0xFFF0, 0xE9, 0x3042});
    Attach(12, 2, 5, block + 16, storage);
    EXPECT_STREQ(KrvCostume_Find(storage)->name, "Red\xC3\xA9\xE3\x81\x82");
    Draw(storage);
    const std::vector<std::string> texts = {"02", "Red\xC3\xA9\xE3\x81\x82", Fmt("COSTUME %d/%d", "TRAJE %d/%d", 2, 5)};
    EXPECT_EQ(gTexts, texts);
    // Outline and three bands for the number and the name, outline and one band for the count.
    EXPECT_EQ(gSprites.size(), 4u + 4u + 2u);
    for (const Sprite &s : gSprites) EXPECT_EQ(s.alpha, 128);

    // A name at an odd address (the block's offsets are data) is read all the same.
    PutName(33, {'O', 'd', 'd'});
    Attach(12, 2, 5, block + 33, storage);
    EXPECT_STREQ(KrvCostume_Find(storage)->name, "Odd");
}

TEST_F(CostumeCaptionTest, NameOutsideItsBlockDrawsTheNumberedFallbackAndLogsSixteenLines) {
    Test_SetSwitches({"KRV_RENDER_TEST=1"});
    struct Case {
        int number;
        GAddr name;
    } const cases[] = {
        {3, block + 12},         // inside the offset table (needs 4 x 3 + 4)
        {3, block + 65540},      // past the block's reach
        {3, block - 8},          // before the block
        {3, 0},                  // no name
        {0x40000002, block + 16},  // a number whose table end would wrap to 12 in 32 bits
    };
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        Attach(12, c.number, 4, c.name, storage);
        Draw(storage);
        ASSERT_EQ(gTexts.size(), 3u);
        EXPECT_EQ(gTexts[1], Fmt("Costume %d", "Traje %d", c.number));
        EXPECT_STREQ(KrvCostume_Find(storage)->name, "");
    }
    // No text block at all.
    const GAddr bare = Heap_Alloc(16, 16, 0, kHeapAny);
    memset(Port_Ptr<u8>(bare), 0, 16);
    for (int i = 0; i < 30; i++) Attach(12, 1, 2, block + 64, bare);
    Draw(bare);
    EXPECT_EQ(gTexts[1], Fmt("Costume %d", "Traje %d", 1));
    const std::string log = testing::internal::GetCapturedStderr();
    // Only the caption's own lines: a first run may log unrelated one-time lines.
    int lines = 0;
    for (size_t at = log.find("costume caption"); at != std::string::npos; at = log.find("costume caption", at + 1)) lines++;
    EXPECT_EQ(lines, 16) << log;
    EXPECT_NE(log.find("costume caption fallback: number=3 total=4 offset=0000000C header=00000000\n"),
              std::string::npos);
}

TEST_F(CostumeCaptionTest, SameStorageReusesItsEntryAndTheOldestIsReplaced) {
    PutName(16, {'A'});
    Attach(12, 1, 2, block + 16, storage);
    const KrvCostumeCaption *first = KrvCostume_Find(storage);
    PutName(16, {'B'});
    Attach(12, 1, 3, block + 16, storage);
    EXPECT_EQ(KrvCostume_Find(storage), first);
    EXPECT_STREQ(first->name, "B");
    EXPECT_EQ(first->total, 3);

    // Sixteen more keys: the least recently used one (storage) goes.
    GAddr keys[16];
    for (GAddr &k : keys) {
        k = Heap_Alloc(16, 16, 0, kHeapAny);
        memset(Port_Ptr<u8>(k), 0, 16);
        Attach(12, 1, 2, 0, k);
    }
    EXPECT_EQ(KrvCostume_Find(storage), nullptr);
    for (GAddr k : keys) EXPECT_NE(KrvCostume_Find(k), nullptr);
}

TEST_F(CostumeCaptionTest, FadedClipDrawsNothingAndLongNamesShrink) {
    PutName(16, {'A'});
    Attach(12, 1, 2, block + 16, storage);
    Draw(storage, kZero);
    EXPECT_TRUE(gSprites.empty());
    Draw(storage, f32::fromInt(4));  // 512: capped at 128
    ASSERT_FALSE(gSprites.empty());
    EXPECT_EQ(gSprites[0].alpha, 128);

    // The name line (cap 10) of a 30,000-unit rendering is fitted into 184 pixels.
    gWidth = 30000;
    Draw(storage);
    ASSERT_EQ(gSprites.size(), 10u);
    const Sprite &name = gSprites[4];
    EXPECT_NEAR(name.x1 - name.x0, 184.0f, 0.01f);
    EXPECT_NEAR((name.x0 + name.x1) / 2, 124.0f, 0.01f);  // centred on x + 24
}

}  // namespace
