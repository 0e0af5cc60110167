// The menu windows over generated packs: what each reward kind sets up and draws, the message
// window's line room and plain-text strings, the icon window's word images, and the pack and
// text-block readers on damaged data.
#include <cstring>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "gfx/flash.h"
#include "gfx/tex.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "support/menu_pack_file.h"
#include "sys/heap.h"

namespace {
using clipfile::Bytes;

// Runs the reward, message and icon windows over packs generated in the heap and checks their
// global records and the clips they draw. A test initialises a window, sets it up or hands it
// text, draws it, and then reads rectangles, visibility and bound strings back from the window's
// clip. The last test feeds cut or altered data to the readers beneath the windows, which have to
// answer null or 0 instead of reading outside it. The windows are globals, so they are reset
// before each test and terminated after it.
class MenuWinTest : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        Flash_ResetForTest();
        MenuWin_ResetForTest();
    }
    void TearDown() override {
        // All three are terminated whichever one the test opened, so each Term has to accept a
        // window that does not exist. This comes before the base fixture's teardown, the reverse
        // of the order in SetUp.
        GetWin_Term();
        MsgWin_Term();
        IconWin_Term();
        FontTest::TearDown();
    }
    static FlashClip *Clip(Flash *flash, const char *name) {
        FlashRef r;
        Flash_FindLabel(flash, nullptr, name, &r);
        EXPECT_GE(r.index, 0) << name;
        return Port_Ptr<FlashClip>(Port_Ptr<FlashClipList>(flash->clips)->items) + r.index;
    }
    // Answers from the clip's own flag. Whether text is bound to a clip is a separate matter,
    // which the tests read from drawOver.
    static bool Shown(Flash *flash, const char *name) { return (Clip(flash, name)->flags & kFlashClipVisible) != 0; }
    static std::vector<s32> Uv(Flash *flash, const char *name) {
        const FlashUv &u = Clip(flash, name)->prop.uv;
        return {u.u0, u.v0, u.u1, u.v1};
    }
    // Call this only after GetWin_Init has made the window, since it goes through gGetWin.
    static Flash *ItemFlash() { return &gGetWin->flash; }
};

// The first two fields go into GetWin_Setup and the rest are what it should leave in the window.
// The stored kind can differ from the one passed in, and a line of -1 means that the box has no
// text.
struct SetupCase {
    int kind, value;
    s32 stored, box1, line1, box2, line2, tall, se;
};

TEST_F(MenuWinTest, GetWinSetupLaysOutEachRewardKind) {
    GetWin_Init(InHeap(menupack::ItemWindowPack()), 1);
    ASSERT_TRUE(gGetWin);
    ASSERT_NE(ItemFlash()->root, 0u);
    const SetupCase cases[] = {
        {0, 5, 0, 0, 5, 1, 5, 0, 7},       {1, -3, 1, 0, -1, 3, 59, 0, 7},     {2, 0, 3, 0, -1, 2, 0, 0, 6},
        {2, 1, 4, 0, -1, 2, 1, 0, 6},      {2, 2, 5, 0, -1, 2, 2, 0, 6},       {4, 9, 4, 0, -1, 0, 9, 0, 6},
        {6, -1200, 6, 0, -1, 0, 1200, 0, 6}, {7, 4, 7, 0, -1, 3, 4, 0, 7},     {8, 37, 8, 3, 5, 4, 45, 1, 8},
        {8, 2, 8, 3, 0, 4, 10, 1, 8},      {8, 47, 8, 3, 7, 4, 55, 1, 8},      {8, 48, 8, 3, 48, 4, 56, 1, 8},
        {9, 2, 9, 0, -1, 4, 93, 0, 8},     {12, -4, 12, 0, -1, 0, 4, 0, 8},
        // An item index before or past the pack's table reads no record: the general layout.
        {2, -1, 5, 0, -1, 2, 1, 0, 6},     {2, INT32_MIN, 5, 0, -1, 2, INT32_MAX, 0, 6},
        {2, 100000, 5, 0, -1, 2, 100000, 0, 6},
    };
    for (const SetupCase &c : cases) {
        // The same window is set up again for each row without a reset between, so a field that
        // Setup forgot to write would show the previous row's value.
        GetWin_Setup(c.kind, c.value);
        const GetWin &w = *gGetWin;
        EXPECT_EQ((std::vector<s32>{w.kind, w.box1, w.line1, w.box2, w.line2, w.tall, w.se}),
                  (std::vector<s32>{c.stored, c.box1, c.line1, c.box2, c.line2, c.tall, c.se}))
            << c.kind << ", " << c.value;
    }
}

TEST_F(MenuWinTest, GetWinDrawsTheAmountUnderTheMoneyRowWithoutText) {
    GetWin_Init(InHeap(menupack::ItemWindowPack()), 0);
    GetWin_Setup(6, -1200);
    GetWin_Open();
    GetWin_Draw();
    Flash *f = ItemFlash();
    EXPECT_EQ(Uv(f, "title_get"), (std::vector<s32>{0, 192, 512, 256}));
    EXPECT_EQ(Clip(f, "title_get")->prop.uv.tex, 0);
    EXPECT_EQ(Uv(f, "mc_icon_get_1_loop"), (std::vector<s32>{128, 64, 192, 128}));
    EXPECT_TRUE(Shown(f, "mc_icon_get_1_loop"));
    EXPECT_FALSE(Shown(f, "mc_icon_get_2_loop"));
    EXPECT_FALSE(Shown(f, "mc_battle_text_base"));
    // Units first, as the clips are numbered: 1200 is 0, 0, 2, 1 in mc_pay_num_0 to 3, and the
    // three higher positions stay hidden. The 2 uses the cell 64,0-96,32.
    const int digits[4] = {0, 0, 2, 1};
    for (int i = 0; i < 7; i++) {
        const std::string n = "mc_pay_num_" + std::to_string(i);
        ASSERT_EQ(Shown(f, n.c_str()), i < 4) << n;
        if (i < 4) {
            const int d = digits[i];
            EXPECT_EQ(Uv(f, n.c_str()), (std::vector<s32>{d % 4 * 32, d / 4 * 32, d % 4 * 32 + 32, d / 4 * 32 + 32}))
                << n;
        }
    }
    EXPECT_FALSE(Shown(f, "mc_dammy_text_1"));
    EXPECT_FALSE(Shown(f, "mc_text_base_1"));
    EXPECT_EQ(Clip(f, "mc_dammy_text_2")->drawOver, 0u) << "no text bound";
    EXPECT_EQ(gGetWin->se, 6) << "the effect Open played";
    // The answer changes with each drawn frame: 1 after the first Draw that follows Open, 0 after
    // the second.
    EXPECT_EQ(GetWin_IsAnimating(), 1) << "the in label's trigger";
    GetWin_Draw();
    EXPECT_EQ(GetWin_IsAnimating(), 0);
}

TEST_F(MenuWinTest, GetWinTitledNameDrawsTallAndUnknownLinesBindNothing) {
    GetWin_Init(InHeap(menupack::ItemWindowPack()), 1);
    GetWin_Setup(8, 37);
    GetWin_Draw();
    Flash *f = ItemFlash();
    EXPECT_EQ(Uv(f, "title_get"), (std::vector<s32>{0, 64, 512, 128}));
    EXPECT_EQ(Clip(f, "title_get")->prop.uv.tex, 1);
    EXPECT_EQ(Uv(f, "mc_icon_get_2_loop"), (std::vector<s32>{0, 0, 128, 128}));
    EXPECT_TRUE(Shown(f, "mc_icon_get_2_loop"));
    EXPECT_FALSE(Shown(f, "mc_icon_get_1_loop"));
    EXPECT_TRUE(Shown(f, "mc_battle_text_base"));
    EXPECT_FALSE(Shown(f, "mc_text_base_2"));
    EXPECT_FALSE(Shown(f, "mc_pay_num_0"));
    ASSERT_NE(Clip(f, "mc_dammy_text_2")->drawOver, 0u);
    // The second text was bound while its box had the 12 lower offset; the offsets are then cleared.
    const TextBox &box = gGetWin->box[4];
    EXPECT_EQ(box.draw.y, 12);
    EXPECT_EQ(box.unk14[0], 0);
    EXPECT_EQ(box.draw.str, Port_Addr(TextBlock_Line(gGetWin->text[4], 45)));
    EXPECT_EQ(gGetWin->box[3].draw.str, Port_Addr(TextBlock_Line(gGetWin->text[3], 5)));
    // A line past the table binds nothing instead of reading past the block.
    GetWin_Setup(1, 1000);
    GetWin_Draw();
    // The clip still had the previous text bound, so 0 here shows that Draw removes a binding and
    // does not merely skip making a new one.
    EXPECT_EQ(Clip(f, "mc_dammy_text_2")->drawOver, 0u);
}

TEST_F(MenuWinTest, MessageLineRoomAndPlainTextStrings) {
    // The fallback keeps 40 of the width free, and it has to work without a window.
    EXPECT_EQ(MsgWin_PortLineRoom(400), 360) << "before any string, and with no window";
    const GAddr pack = InHeap(menupack::MessageWindowPack());
    const GAddr text = InHeap(menupack::TextBlock({u"first", u"second"}));
    MsgWin_Init(pack, text, 0);
    ASSERT_TRUE(gMsgWin);
    MsgWin_Open();
    EXPECT_EQ(MsgWin_PortLineRoom(400), 360);
    Flash *f = &gMsgWin->flash;
    static const u16 kPeer[] = {'h', 'i', '<', 'C', 'O', 'L', '=', '8', '0', '0', '0', '0', '0', 'F', 'F', '>', 0};
    MsgWin_PortDrawString(kPeer);  // runs the opening jump, which places the text clip afresh
    FlashRef place;
    Flash_FindLabel(f, nullptr, "mc_message_text", &place);
    // This must follow the first draw, whose jump would put the clip back. The second draw then
    // picks up x = 52, which leaves 400 - 52 = 348 for a line.
    Flash_ClipSetOffset(f, &place, 52, 0);
    MsgWin_PortDrawString(kPeer);
    EXPECT_EQ(MsgWin_PortLineRoom(400), 400 - 52) << "from the text clip's x as drawn";
    const u16 *shown = Port_Ptr<u16>(gMsgWin->box.draw.str);
    ASSERT_NE(shown, nullptr);
    std::u16string s;
    for (const u16 *p = shown; *p; p++) s += static_cast<char16_t>(*p);
    // Replacing the opening bracket by its full-width form U+FF1C is enough to stop the tag; the
    // rest of the string, closing bracket included, is unchanged.
    EXPECT_EQ(s, u"hi\uFF1CCOL=800000FF>") << "a peer's tag is shown, never run";
    EXPECT_NE(Clip(f, "mc_message_text")->drawOver, 0u);

    MsgWin_PortDrawStringHd(kPeer);
    EXPECT_EQ(Clip(f, "mc_message_text")->drawOver, 0u) << "the caller draws high-resolution text itself";

    MsgWin_PortDrawString(nullptr);
    EXPECT_EQ(gMsgWin->text, 0u);
    MsgWin_Draw(0, 0, 1);
    EXPECT_EQ(Clip(f, "mc_message_text")->drawOver, 0u) << "no text until one is set";
    MsgWin_SetText(text);
    MsgWin_Draw(0, 0, 1);
    EXPECT_NE(Clip(f, "mc_message_text")->drawOver, 0u);
    EXPECT_EQ(gMsgWin->box.draw.str, Port_Addr(TextBlock_Line(text, 1)));
    MsgWin_Draw(0, 0, 7);
    EXPECT_EQ(Clip(f, "mc_message_text")->drawOver, 0u) << "a line the block lacks binds nothing";

    MsgWin_PortSameTop();
    EXPECT_EQ((std::vector<s32>(gMsgWin->box.unk14, gMsgWin->box.unk14 + 5)), (std::vector<s32>{20, 20, 10, 0, 0}));
    MsgWin_Term();
    // A second Term must do nothing; TearDown calls it once more.
    MsgWin_Term();
    EXPECT_FALSE(gMsgWin);
}

TEST_F(MenuWinTest, IconWindowWordImages) {
    const GAddr icons = InHeap(menupack::WordImages(5));
    GAddr unused;
    // Turns the file's offsets into addresses. It has to run before IconWin_Init and before ent is
    // used as an address below.
    Res_RelocateOffsets(&unused, icons, Port_Ptr<TexFile>(icons));
    IconWin_Init(InHeap(menupack::IconWindowPack()), icons);
    ASSERT_TRUE(gIconWin);
    const GAddr entries = Port_Ptr<TexFile>(icons)->ent;
    EXPECT_EQ(gIconWin->tex[2], entries);
    // Records are 64 bytes apart. Entry 0 is the fixed word and icon n uses entry n + 1, so the
    // window starts on icon 0 and icon 3 gives entry 4, the last of the five.
    EXPECT_EQ(gIconWin->tex[4], entries + 64);
    EXPECT_NE(gIconWin->tex[0], 0u);
    EXPECT_EQ(gIconWin->tex[1] + 64, gIconWin->tex[0]);
    IconWin_SetIcon(3);
    EXPECT_EQ(gIconWin->tex[4], entries + 4 * 64);
    IconWin_SetIcon(4);
    EXPECT_EQ(gIconWin->tex[4], 0u) << "no entry 5: no word image rather than a record past the table";
    IconWin_Open();
    // Drawn while tex[4] is 0, so a missing word image must not stop the window from drawing.
    IconWin_Draw();
    IconWin_PortHideWords();
    EXPECT_EQ(gIconWin->tex[2], 0u);
    EXPECT_EQ(gIconWin->tex[4], 0u);
}

TEST_F(MenuWinTest, ReadersRefuseOffsetsOutsideTheirData) {
    const Bytes block = menupack::TextBlock({u"ab", u"c"});
    const GAddr b = InHeap(block);
    const u32 size = static_cast<u32>(block.size());
    // The block starts with 4 bytes and one offset word for each line, so with two lines the first
    // string begins at 4 + 2 * 4 = 12.
    EXPECT_EQ(TextBlock_LineSized(b, size, 0), Port_Ptr<u16>(b + 12));
    EXPECT_NE(TextBlock_LineSized(b, size, 1), nullptr);
    struct Case {
        const char *what;
        u32 size;
        int line;
        u32 word;  // written as line 0's offset when not 0
    };
    const Case cases[] = {
        {"negative line", size, -1, 0},          {"line word past the block", size, 100, 0},
        {"string start past the block", size, 0, 0x1000}, {"no terminator inside", 16, 0, 0},
        {"block of nothing", 0, 0, 0},
    };
    for (const Case &c : cases) {
        Bytes damaged = block;
        if (c.word) memcpy(&damaged[4], &c.word, 4);
        // The size is passed apart from the bytes, so a case can shorten the extent while the heap
        // copy stays whole.
        EXPECT_EQ(TextBlock_LineSized(InHeap(damaged), c.size, c.line), nullptr) << c.what;
    }

    // The bullet's address in line 1; a line without one, or past the block, leaves *out alone.
    const GAddr bullets = InHeap(menupack::TextBlock({u"no", u"ab\uCF25c"}));
    // 7 is a marker that no lookup here would return, so finding it afterwards proves that nothing
    // was written.
    GAddr out = 7;
    Text_FindBullet(bullets, 0, &out);
    EXPECT_EQ(out, 7u);
    Text_FindBullet(bullets, 1, &out);
    // Two characters of 2 bytes each stand before the bullet.
    EXPECT_EQ(out, Port_Addr(TextBlock_Line(bullets, 1)) + 4);
    out = 7;
    Text_FindBullet(bullets, 500, &out);
    EXPECT_EQ(out, 7u);

    const Bytes pack = menupack::Pack({Bytes(8, 1), Bytes(4, 2)});
    const GAddr p = InHeap(pack);
    EXPECT_EQ(MenuPack_EntrySized(p, static_cast<u32>(pack.size()), 1), p + 32);
    EXPECT_EQ(MenuPack_EntrySized(p, static_cast<u32>(pack.size()), 1000), 0u) << "a word past the pack";
    EXPECT_EQ(MenuPack_EntrySized(p, static_cast<u32>(pack.size()), -1), 0u);
    // Entry 1 starts at 32, as the first check shows, so an extent of 20 ends before it.
    EXPECT_EQ(MenuPack_EntrySized(p, 20, 1), 0u) << "an entry starting past the extent";

    const Bytes tex = menupack::WordImages(2);
    EXPECT_EQ(MenuPack_TexFileOk(InHeap(tex), static_cast<u32>(tex.size())), 1);
    EXPECT_EQ(MenuPack_TexFileOk(InHeap(tex), static_cast<u32>(tex.size()) - 4), 0) << "texels cut short";
    Bytes count = tex;
    count[0] = 200;
    EXPECT_EQ(MenuPack_TexFileOk(InHeap(count), static_cast<u32>(count.size())), 0) << "entries past the file";
    Bytes head = tex;
    head[4] = 2;  // the table over the header that relocation writes
    EXPECT_EQ(MenuPack_TexFileOk(InHeap(head), static_cast<u32>(head.size())), 0);
    // A clip with more images than the window has textures would read the record's other words
    // as texture addresses: it is refused like a damaged clip.
    testing::internal::CaptureStderr();
    // The last argument is the clip's image count, which the message on stderr has to name.
    GetWin_Init(InHeap(menupack::ItemWindowPack(32, 4, 4, 14)), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("14 images"), std::string::npos);
    ASSERT_TRUE(gGetWin);
    EXPECT_EQ(gGetWin->flash.root, 0u);
    // The window exists although its clip has no root, so Setup and Draw have to work with an
    // empty clip.
    GetWin_Setup(6, 5);
    GetWin_Draw();
    // A window over a pack of nothing draws and answers nothing, and Term frees it.
    GetWin_Init(InHeap(Bytes(4, 0)), 1);
    ASSERT_TRUE(gGetWin);
    GetWin_Setup(2, 3);
    GetWin_Open();
    GetWin_Draw();
    EXPECT_EQ(GetWin_IsAnimating(), 0);
    // No item record can be read from this pack, so kind 2 falls back to the general layout, as
    // the out-of-range indexes did.
    EXPECT_EQ(gGetWin->kind, 5);
}
}  // namespace
