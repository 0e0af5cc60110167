// The options screen's labels over a synthetic resource and clip: the album's arrows and scroll
// bar, the plates shown while a sub-page is left, the level plates, and a damaged resource.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/flash.h"
#include "gfx/tex.h"
#include "menu/options/option.h"
#include "menu/options/option_res.h"
#include "support/option_files.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {

// Checks which clips Option_DrawLabels shows and where it puts them, and how the resource
// functions treat damaged blocks. For the drawing tests, Load or LoadBlock copies generated bytes
// into the game heap, binds them to the Option record and starts the clip created from them. A
// test then sets fields of that record, draws the labels and reads the named clips back. The tests
// share the heap, gOption and sSave, so SetUp resets the modules before it allocates the record.
SaveData sSave;

// The bytes go into a heap block of their own because the resource functions take game addresses
// and are expected to stop at the block's end. The caller owns the block; one left behind goes
// with the heap reset of the next SetUp.
GAddr Place(const optfile::Bytes &b) {
    const GAddr a = Heap_Alloc(static_cast<int>(b.size()), 64, 0, kHeapAny);
    memcpy(Port_Ptr<u8>(a), b.data(), b.size());
    return a;
}

class OptionDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Flash_ResetForTest();
        Option_ResetForTest();
        memset(&sSave, 0, sizeof sSave);
        sSave.bgmVolume = sSave.seVolume = 9;
        gSaveData = GamePtr<SaveData>::of(&sSave);
        const GAddr a = Heap_Alloc(sizeof(Option), 16, 0, kHeapAny);
        // A zeroed record has flash->root 0 until a clip is created, which is how TearDown knows
        // whether there is one to destroy.
        memset(Port_Ptr<Option>(a), 0, sizeof(Option));
        gOption = GamePtr<Option>{a};
        o = gOption.get();
        // The album window runs from bgmTop up to, but not including, bgmBottom: 0 and 6 show
        // entries 0 to 5.
        o->bgmBottom = 6;
    }
    void TearDown() override {
        if (o->flash->root) Flash_Destroy(o->flash);
        Option_ResetForTest();
        gSaveData = GamePtr<SaveData>();
    }
    void Load(const std::vector<int32_t> &ids) { LoadBlock(optfile::Resource(optfile::Clip(), optfile::MusicList(ids))); }
    // Entry 8 of the block is the clip. The clip is played and advanced one frame here, so the
    // tests find it started. The fatal assertion ends only this helper, not the test that called
    // it.
    void LoadBlock(const optfile::Bytes &block) {
        o->res = Place(block);
        OptionRes_Bind(o);
        Flash_Create(o->flash, OptionRes_Entry(o->res, 8), Port_Addr(o->tex));
        ASSERT_NE(o->flash->root, 0u);
        Flash_Play(o->flash, 1);
        Flash_Advance(o->flash);
    }
    FlashClip *Clip(const char *name) {
        // A plain expectation is used because a fatal assertion cannot return a value from a
        // function.
        FlashClip *c = FlashClipList_FindByName(Port_Ptr<FlashClipList>(o->flash->clips), name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    bool Shown(const char *name) { return Clip(name)->flags & kFlashClipVisible; }
    Option *o = nullptr;
};

TEST_F(OptionDrawTest, ShortAlbumHidesTheDownArrowAndScalesTheBarBySixByCount) {
    Load({3, 9, 12, 40});
    ASSERT_EQ(o->bgmCount, 4);
    EXPECT_EQ(o->flash->flags & kFlashInput, kFlashInput);
    o->state = kOptAlbum;
    Option_DrawLabels();
    EXPECT_FALSE(Shown("mc_yajirusi_icon_down"));
    EXPECT_FALSE(Shown("mc_yajirusi_icon_up"));
    const FlashClip *bar = Clip("mc_bgm_scroll_bar");
    // Six window rows over four songs give 1.5 times the constant. The bits are compared, so the
    // product has to be worked out in this order to round the same way.
    const f32 want = f32::fromInt(6) / f32::fromInt(4) * F32(0x40E99999);
    EXPECT_EQ(bar->prop.scaleY.bits, want.bits);
    EXPECT_EQ(bar->prop.scaleX.bits, kOne.bits);
    // entry 3 (id 40): picture 5, row 0 of the sheet
    const FlashClip *text = Clip("mc_bgm_plate_4");
    (void)text;
    FlashRef ref;
    // Finds the text clip inside the fourth plate. Plates count from 1 and entries from 0, so
    // plate 4 shows entry 3. The index is checked before it is used on the item array.
    Flash_FindLabel(o->flash, "mc_bgm_plate_4", "mc_bgm_text_on", &ref);
    ASSERT_GE(ref.index, 0);
    const FlashClip *on = &Port_Ptr<FlashClip>(Port_Ptr<FlashClipList>(o->flash->clips)->items)[ref.index];
    EXPECT_EQ(on->prop.uv.v0, 0);
    EXPECT_EQ(on->prop.uv.v1, 32);
}

TEST_F(OptionDrawTest, LongAlbumShowsTheArrowsAndMovesTheBar) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 12; i++) ids.push_back(i);
    Load(ids);
    ASSERT_EQ(o->bgmCount, 12);
    o->state = kOptAlbum;
    // Entries 3 to 8 are in the window, with three songs above and three below, so both arrows
    // have somewhere to go. The cursor sits on the window's last row.
    o->bgmTop = 3;
    o->bgmBottom = 9;
    o->bgmCursor = 8;
    Option_DrawLabels();
    EXPECT_TRUE(Shown("mc_yajirusi_icon_down"));
    EXPECT_TRUE(Shown("mc_yajirusi_icon_up"));
    const FlashClip *bar = Clip("mc_bgm_scroll_bar");
    // The bar moves by the share of songs above the window: 3 of 12, a quarter of the constant,
    // compared as whole numbers.
    EXPECT_EQ(bar->prop.y.toInt(), (F32(0x437F7FFF) / f32::fromInt(12) * f32::fromInt(3)).toInt());
}

TEST_F(OptionDrawTest, ReturningToTheTopShowsTheLeftPagesRowsAndHidesTheRest) {
    Load({1});
    struct Case {
        s32 from;
        bool plate7, plate8;
    };
    // The cases run on one clip without a reload, so plates have to be hidden again as well as
    // shown: plate 8 comes on for 3 and must go off for 4.
    for (const Case &c : {Case{1, true, false}, Case{3, true, true}, Case{4, false, false}}) {
        SCOPED_TRACE(c.from);
        o->page = 0;
        o->fromPage = c.from;
        Option_DrawLabels();
        EXPECT_TRUE(Shown("mc_menu_plate_5"));
        EXPECT_EQ(Shown("mc_menu_plate_7"), c.plate7);
        EXPECT_EQ(Shown("mc_menu_plate_8"), c.plate8);
    }
    // the volume control shows the level plates and its markers at the kept levels
    o->picker = 7;
    // The save still holds 9 from SetUp, so a marker at 4 shows that the record's own level is
    // drawn. Markers stand 35 apart: 4 gives 140, and 12 is cut to 9, which gives 315.
    o->bgmVolume = 4;
    o->seVolume = 12;  // a damaged level stays on the scale
    Option_DrawLabels();
    EXPECT_TRUE(Shown("mc_vol_plate_bgm_3"));
    EXPECT_EQ(Clip("mc_vol_now_bgm")->prop.x.toInt(), 140);
    EXPECT_EQ(Clip("mc_vol_now_se")->prop.x.toInt(), 315);
    // Another picker number must take the volume window and its plates away again.
    o->picker = 3;
    Option_DrawLabels();
    EXPECT_FALSE(Shown("mc_vol_plate_bgm_3"));
    EXPECT_FALSE(Shown("mc_vol_window"));
}

TEST_F(OptionDrawTest, DamagedMusicListsAndOffsetsAreBoundedByTheBlock) {
    // a count word far past the list: only the ids the block holds are read
    optfile::Bytes block = optfile::Resource(optfile::Clip(), optfile::MusicList({5, 6, 7}, 100000));
    LoadBlock(block);
    const u32 room = Heap_BytesFrom(o->bgmIds);
    // Each id takes 4 bytes. The cast makes a negative count a huge one, so it would fail here
    // too.
    EXPECT_LE(static_cast<u32>(o->bgmCount) * 4, room);
    for (int i = 0; i < o->bgmCount; i++) {
        const s32 id = Port_Ptr<s32>(o->bgmIds)[i];
        EXPECT_TRUE(id >= 0 && id <= 226) << id;
    }
    // The clip was created from the block, so it is destroyed before the block is freed.
    Flash_Destroy(o->flash);
    Heap_Free(o->res);

    // a negative count and a table word pointing past the block
    block = optfile::Resource(optfile::Clip(), optfile::MusicList({5}, -20));
    // Written low byte first, this makes table word 30 the offset 0x0FFFFFF0.
    block[4 * 30] = 0xF0, block[4 * 30 + 1] = 0xFF, block[4 * 30 + 2] = 0xFF, block[4 * 30 + 3] = 0x0F;
    LoadBlock(block);
    EXPECT_EQ(o->bgmCount, 0);
    EXPECT_EQ(o->bg, 0u);
    EXPECT_EQ(OptionRes_Entry(o->res, 30), 0u);
    // An index far past the table is refused in the same way as a bad offset.
    EXPECT_EQ(OptionRes_Entry(o->res, 1000), 0u);
    // picture 9 of resource 19 exists, so its slot is bound; slot 41 is picture 9
    EXPECT_NE(o->tex[41], 0u);
}

TEST_F(OptionDrawTest, APackedSectionMustFitItsArchive) {
    // stored byte pairs: one block of literals (codes 0-127 skipped, 128 itself, 129-255 skipped)
    optfile::Bytes raw = {1, 2, 3, 4, 5};
    optfile::Bytes packed;
    optfile::Put32(packed, 5);
    // The packed length counts the five code bytes and the five literals, 10 in all; the word
    // before it is the unpacked length.
    optfile::Put32(packed, 5 + 5);
    for (u8 b : {0xFF, 0x80, 0xFE, 0x00, 0x05}) packed.push_back(b);
    optfile::Append(packed, raw);
    const GAddr good = Place(packed);
    const GAddr out = OptionRes_Unpack(good);
    ASSERT_NE(out, 0u);
    EXPECT_EQ(0, memcmp(Port_Ptr<u8>(out), raw.data(), raw.size()));
    // The unpacked data is a heap block of its own, which the caller frees.
    Heap_Free(out);

    // The length word becomes 0x000FFFF0, over a million bytes, while the block holds 18.
    packed[4] = 0xF0, packed[5] = 0xFF, packed[6] = 0x0F;  // a packed length past the block
    const GAddr bad = Place(packed);
    // Capturing has to start before the call, since the refusal is reported on stderr as well as
    // by the 0 returned.
    testing::internal::CaptureStderr();
    EXPECT_EQ(OptionRes_Unpack(bad), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qor: options:"), std::string::npos);
    EXPECT_EQ(OptionRes_Unpack(0), 0u);
    EXPECT_EQ(OptionRes_Section(0, 1), 0u);
}

}  // namespace
