// The HUD root: the HUD file check and binding, the draw pass's element order and markers under
// the show bits, battle modes, tag battles and replay modes, the node tree's translation and
// mirroring, and the feed's gauge shakes from combo damage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "battle/hud/hud_parts.h"
#include "hud_fixture.h"

namespace {

using hudfile::Build;
using hudfile::Layout;
using hudfile::Put32;

// ---- the HUD file ----

struct FileCase {
    const char *name;
    // Changes the finished bytes, using the offsets in the layout to find the word to spoil. An
    // entry takes 64 bytes, so entryAt[0] + 64 * 3 + 8 is a word of resource 0's fourth entry.
    std::function<void(std::string &, const Layout &)> damage;
    const char *why;  // expected in the "qor:" line; null: the file binds
};

// Each case starts from a correct file and spoils one thing, so a refusal can be traced to its
// check. Naming one resource twice is allowed: the two then share the same bytes, while a partial
// overlap is refused.
TEST_F(HudTest, TheFileIsCheckedBeforeItIsBound) {
    const std::vector<FileCase> cases = {
        {"standard", [](std::string &, const Layout &) {}, nullptr},
        {"cut header", [](std::string &b, const Layout &) { b.resize(20); }, "the header is cut short"},
        {"resource past the end", [](std::string &b, const Layout &) { Put32(b, 16, 0x100000); },
         "a resource offset leaves the file"},
        {"entry table past the end",
         [](std::string &b, const Layout &l) { Put32(b, l.resAt[2] + 4, 0x10000); },
         "an entry table or data block leaves the file"},
        {"entry table over its header", [](std::string &b, const Layout &l) { Put32(b, l.resAt[1] + 4, 2); },
         "an entry table overlaps its header"},
        {"image block past the end",
         [](std::string &b, const Layout &l) { Put32(b, l.entryAt[0] + 64 * 3 + 8, 0x100000); },
         "an entry table or data block leaves the file"},
        {"palette block past the end",
         [](std::string &b, const Layout &l) { Put32(b, l.entryAt[4] + 4, 0x3FFFFFF0); },
         "an entry table or data block leaves the file"},
        {"too few textures for the gauges", [](std::string &b, const Layout &l) { Put32(b, l.resAt[0], 22); },
         "a resource lacks a texture its sprites name"},
        {"huge entry count", [](std::string &b, const Layout &l) { Put32(b, l.resAt[3], 0x7FFFFFFF); },
         "an entry table or data block leaves the file"},
        // Resource 1's header over the last entry's address words: it reads as empty until
        // binding resource 0 writes an address into its count.
        {"two resources overlap", [](std::string &b, const Layout &l) { Put32(b, 16, l.entryAt[0] + 64 * 22 + 56); },
         "two resources overlap"},
        {"one resource named twice", [](std::string &b, const Layout &l) { Put32(b, 8, l.resAt[4]); }, nullptr},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The heap and the DMA buffers start afresh, so that no file or packet of the previous
        // case is left when the next file is placed.
        Heap_ResetForTest();
        Dma_ResetForTest();
        Dma_InitBuffers();
        Layout l = hudfile::Standard();
        std::string bytes = Build(l);
        c.damage(bytes, l);
        const GAddr file = PlaceFile(bytes);
        // Only Hud_Init runs while the output is caught, so the text can be compared as a whole:
        // empty for a good file, exactly one line for a refused one.
        testing::internal::CaptureStderr();
        Hud_Init();
        const std::string err = testing::internal::GetCapturedStderr();
        if (!c.why) {
            ASSERT_NE(gHud, 0u);
            EXPECT_EQ(err, "");
            const Hud *h = Port_Ptr<Hud>(gHud);
            for (int i = 0; i < 5; i++) {
                u32 at = 0;
                // The offset is read from the bytes after the change, so the case that names one
                // resource twice is compared with the word it really wrote.
                std::memcpy(&at, bytes.data() + 4 * hudfile::kHeaderWord[i], 4);
                EXPECT_EQ(h->res[i], file + at) << "resource " << i;
                const HudTex *e = HudRes_Entry(Res(i), 0);
                ASSERT_NE(e, nullptr);
                // pixOfs counts four-byte words from the start of its resource, while pix is a
                // full address. Equality shows that binding turned the one into the other.
                EXPECT_EQ(e->pix, file + at + 4 * e->pixOfs) << "resource " << i;
            }
            EXPECT_NE(h->gauge, 0u);
            EXPECT_NE(h->timer, 0u);
            EXPECT_NE(h->combo, 0u);
            EXPECT_NE(h->team, 0u);
            EXPECT_NE(h->caption, 0u);
            // A bound HUD is ended here, because the code after this block is for refused files.
            Hud_Term();
            continue;
        }
        EXPECT_EQ(gHud, 0u) << "a refused file means no HUD";
        // The whole line is compared, with the file's address as eight hex digits.
        EXPECT_EQ(err, std::string("qor: hud: the HUD file at ") + [&] {
            char b[16];
            snprintf(b, sizeof b, "%08x", file);
            return std::string(b);
        }() + " is refused: " + c.why + "\n");
        // Without a HUD the frame still runs: the feed does nothing, the draw only its tail.
        Hud_ShowAll(1);
        Hud_PreUpdate();
        const GAddr from = gDmaCur;
        Hud_Draw();
        EXPECT_EQ(Places(from), (std::vector<u64>{411, 384}));
        Hud_Term();
    }
    // No file at all.
    reinterpret_cast<u32 *>(common.unk20)[2] = 0;
    // The file's address has just been set to 0. Only the start of the message is checked, as long
    // as no HUD comes out of it.
    testing::internal::CaptureStderr();
    Hud_Init();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qor: hud:"), std::string::npos);
    EXPECT_EQ(gHud, 0u);
}

TEST_F(HudTest, FailedAllocationsLeaveTheElementOut) {
    hudFile = hudfile::Standard();
    PlaceFile(hudfile::Build(hudFile));
    // The three sizes let the HUD itself be made but stop its elements at different points, so
    // different ones are missing each time.
    for (int room : {600, 2500, 5000}) {
        SCOPED_TRACE(room);
        const u32 before = Heap_GetUsedSize();
        // The HUD gets one hole of `room` bytes in an otherwise full heap.
        const GAddr hole = Heap_Alloc(room, 32, 0, kHeapAny);
        std::vector<GAddr> fill;
        // Block sizes go down from 1 MiB to 64 bytes, each repeated until the heap gives no more,
        // so the smaller ones fill the gaps the larger ones leave.
        for (int size : {1 << 20, 1 << 16, 1 << 12, 1 << 8, 64})
            while (GAddr a = Heap_Alloc(size, 32, 0, kHeapAny)) fill.push_back(a);
        // Freed only after the rest is full, which leaves these bytes as the one place where the
        // HUD can be made.
        Heap_Free(hole);
        Hud_Init();
        ASSERT_NE(gHud, 0u);
        const Hud *h = Port_Ptr<Hud>(gHud);
        EXPECT_TRUE(!h->gauge || !h->timer || !h->combo) << "the elements do not all fit";
        // The show bits, the slide, the feed and the draw all run with elements missing, and the
        // pass must still reach its closing 384.
        Hud_ShowAll(1);
        Hud_SlideOut(kOne);
        Hud_PreUpdate();
        const GAddr from = gDmaCur;
        Hud_Draw();
        EXPECT_EQ(Places(from).back(), 384u);
        Hud_Term();
        for (GAddr a : fill) Heap_Free(a);
        // The hole and the filling are back by now, so any difference would be memory that
        // Hud_Term did not return.
        EXPECT_EQ(Heap_GetUsedSize(), before) << "what was made is freed";
    }
}

// ---- the draw pass ----

struct DrawCase {
    const char *name;
    std::function<void()> setup;
    // Each element gives its own code followed by 384. The team panel is 387 and 388, the gauges
    // 385 and 386, the clock 389, the prompts 390 and 391, the combo 392 and 393, the notice 394
    // and the caption 395.
    std::vector<u64> places;
};

TEST_F(HudTest, ElementsDrawInTheirOrderWithMarkers) {
    const std::vector<u64> tail = {411, 384};
    // Adds the closing pair that comes after the elements in each case, even when nothing is
    // shown.
    const auto with = [&](std::vector<u64> v) {
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    // In a tag battle the roster follows the tail: the followed fighter's gauge, its allies, the
    // radar and the clock.
    const std::vector<u64> roster = {398, 384, 400, 384, 402, 384, 406, 384};
    const auto withRoster = [&](std::vector<u64> v) {
        v = with(v);
        v.insert(v.end(), roster.begin(), roster.end());
        return v;
    };
    const std::vector<DrawCase> cases = {
        {"every show bit", [] { Hud_ShowAll(1); },
         with({387, 384, 388, 384, 385, 384, 386, 384, 389, 384, 390, 384, 392, 384, 393, 384, 394, 384})},
        {"after a reset", [] {
             Hud_ShowAll(1);
             Hud_Reset();
         }, with({})},
        {"show all 2 is off", [] {
             Hud_ShowAll(1);
             Hud_ShowAll(2);
         }, with({})},
        {"gauges and team only", [] { Hud_ShowGauges(1); }, with({387, 384, 388, 384, 385, 384, 386, 384})},
        {"clock and notices", [] {
             Hud_ShowTimer(1);
             Hud_ShowNotice(1);
         }, with({389, 384, 394, 384})},
        {"prompts and combo", [] {
             Hud_ShowPrompt(1);
             Hud_ShowCombo(1);
         }, with({390, 384, 392, 384, 393, 384})},
        {"split screen adds side 2's prompts", [] {
             Hud_ShowPrompt(1);
             Battle_GetSetup()->rule.screenMode = 1;
         }, with({390, 384, 391, 384})},
        {"mode 1 has no team panel", [] {
             Hud_ShowAll(1);
             Battle_GetSetup()->rule.mode = 1;
         }, with({385, 384, 386, 384, 389, 384, 390, 384, 392, 384, 393, 384, 394, 384})},
        {"mode 7 draws the caption", [] {
             Hud_ShowAll(1);
             Battle_GetSetup()->rule.mode = 7;
         }, with({395, 384})},
        {"tag battle: no gauges, team or clock", [] {
             Hud_ShowAll(1);
             Fake_Tag().active = 1;
         }, withRoster({390, 384, 392, 384, 393, 384, 394, 384})},
        {"replay mode 0 draws the caption", [] {
             Hud_ShowAll(1);
             BattleReplay_SetActive(1);
             Hud_SetReplayMode(0);
         }, with({395, 384})},
        {"replay mode 1 draws everything, tag or not", [] {
             Hud_ShowAll(1);
             BattleReplay_SetActive(1);
             Fake_Tag().active = 1;
             Hud_SetReplayMode(1);
         }, withRoster({387, 384, 388, 384, 385, 384, 386, 384, 389, 384, 390, 384, 392, 384, 393, 384, 394, 384})},
        {"replay mode 2 draws nothing", [] {
             Hud_ShowAll(1);
             BattleReplay_SetActive(1);
             Hud_SetReplayMode(2);
         }, with({})},
        {"replay mode 3 draws the tail", [] {
             Hud_ShowAll(1);
             BattleReplay_SetActive(1);
             Hud_SetReplayMode(3);
         }, with({})},
    };
    // The rule, the tag switch and the replay switch live outside the HUD, so ending it does not
    // reset them. They are put back by hand, or the next case would start in the wrong mode.
    for (const DrawCase &c : cases) {
        InitHud();
        ASSERT_NE(gHud, 0u);
        Hud_Reset();
        c.setup();
        const GAddr from = gDmaCur;
        Hud_Draw();
        // Marker 18 opens the pass whatever is shown; Places leaves it out, so it is checked
        // separately.
        EXPECT_EQ(Markers(from).at(0), 18u) << c.name;
        EXPECT_EQ(Places(from), c.places) << c.name;
        Hud_Term();
        Battle_GetSetup()->rule = {};
        Fake_Tag().active = 0;
        BattleReplay_SetActive(0);
        Heap_ResetForTest();
        Dma_ResetForTest();
        Dma_InitBuffers();
    }
}

TEST_F(HudTest, RootNodesAreWrappedInTheirMarkers) {
    InitHud();
    Hud_Reset();
    Hud_ShowGauges(1);
    Hud_ShowTimer(1);
    const GAddr from = gDmaCur;
    Hud_Draw();
    const std::vector<u64> m = Markers(from);
    const auto at = [&](u64 code) { return std::find(m.begin(), m.end(), code) - m.begin(); };
    EXPECT_LT(at(385), at(114));
    EXPECT_LT(at(114), at(115));
    EXPECT_LT(at(389), at(116));
    // Neighbours in the list of markers only: primitives may lie between the two, but no other
    // marker.
    EXPECT_EQ(at(116), at(117) - 1) << "the clock root's draw writes nothing between its markers but its subtree";
}

// A node of the test's own: a plain sprite drawn through the clock's sprite callback.
struct TestNode {
    // Node and child share one sprite through the same list, so any difference between their x
    // values comes from the nodes and not from the sprite.
    static inline HudNode node, child;
    static inline HudSprite sprite;
    static inline GAddr spriteList[1], childList[1];
    static void Make() {
        // Cases change flags, children and positions, so each one has to start from blank records.
        node = HudNode{};
        child = HudNode{};
        sprite = HudSprite{};
        HudSprite_InitPlain(&sprite, 128, 128, 128, 128);
        HudSprite_SetRect(&sprite, 10, 20, 0, 4);
        spriteList[0] = Port_Addr(&sprite);
        childList[0] = Port_Addr(&child);
        node.spriteCount = 1;
        node.sprites = Port_Addr(spriteList);
        node.draw = kHudCbTimerDraw;
        child.spriteCount = 1;
        child.sprites = Port_Addr(spriteList);
        child.draw = kHudCbTimerDraw;
    }
};

struct NodeCase {
    const char *name;
    std::function<void()> setup;
    // The sprite's left edge is 10. Position 5 and offset 2 make it 17, and the child's 100 on top
    // gives 117. Mirrored it is 511 - 10 = 501, for the child too, which is turned once and not
    // twice. In a tag battle the prompt root gives 10 + 160 = 170.
    std::vector<int> x0;  // first vertex x of the node's sprite, then of its child's
};

TEST_F(HudTest, NodesTranslateMirrorAndHide) {
    InitHud();
    const std::vector<NodeCase> cases = {
        {"position and offset", [] {
             HudNode_SetPos(&TestNode::node, 5, 0);
             HudNode_SetOfs(&TestNode::node, 2, 0);
             TestNode::node.childCount = 1;
             TestNode::node.children = Port_Addr(TestNode::childList);
             HudNode_SetPos(&TestNode::child, 100, 0);
         }, {17, 117}},
        {"mirrored about 255.5 with its subtree", [] {
             TestNode::node.flags = kHudNodeMirror;
             TestNode::node.childCount = 1;
             TestNode::node.children = Port_Addr(TestNode::childList);
         }, {501, 501}},
        {"hidden skips the subtree", [] {
             HudNode_Show(&TestNode::node, 0);
             TestNode::node.childCount = 1;
             TestNode::node.children = Port_Addr(TestNode::childList);
         }, {}},
        {"prompt root moves right in a tag battle", [] {
             Port_Ptr<Hud>(gHud)->prompt = Port_Addr(&TestNode::node);
             Fake_Tag().active = 1;
         }, {170}},
        {"but not with split screen", [] {
             Port_Ptr<Hud>(gHud)->prompt = Port_Addr(&TestNode::node);
             Fake_Tag().active = 1;
             Battle_GetSetup()->rule.screenMode = 1;
         }, {10}},
    };
    for (const NodeCase &c : cases) {
        TestNode::Make();
        c.setup();
        // The nodes translate through the current matrix, so each case begins with an empty stack
        // and the identity; otherwise earlier moves would add up.
        Vu0Cur_ResetStack();
        Vu0Cur_LoadIdentity();
        const GAddr from = gDmaCur;
        HudNode_Draw(&TestNode::node, 0);
        std::vector<int> x0;
        const std::vector<u64> xyz = Only(RegsFrom(from), kGsXyz2);
        // A sprite writes four vertices, so every fourth one is its first. The low 16 bits hold x
        // in sixteenths of a pixel from 0x7000: 0x7000 + 272 gives 272 / 16 = 17.
        for (size_t i = 0; i < xyz.size(); i += 4) x0.push_back((static_cast<int>(xyz[i] & 0xFFFF) - 0x7000) / 16);
        EXPECT_EQ(x0, c.x0) << c.name;
        // The prompt root is recognised by its address and the test node keeps the same one, so
        // leaving it here would make a later case's node count as the prompt.
        Port_Ptr<Hud>(gHud)->prompt = 0;
        Fake_Tag().active = 0;
        Battle_GetSetup()->rule = {};
    }
}

// ---- the feed ----

struct ShakeCase {
    int damage;
    u16 frames, amp;
};

// The steps lie at 1000 and 9999: below 1000 a shake lasts 5 frames, up to 9998 it lasts 10, and
// from 9999 it lasts 15 with the larger amplitude of 3.
TEST_F(HudTest, ComboDamageShakesTheOtherGauge) {
    for (const ShakeCase &c : {ShakeCase{9999, 15, 3}, ShakeCase{9998, 10, 2}, ShakeCase{1000, 10, 2},
                               ShakeCase{999, 5, 2}, ShakeCase{-1, 5, 2}}) {
        SetUpDuel();
        BtlChar_AllocAll(2);
        InitHud();
        Hud_Reset();
        BtlChar *hurt = BtlChar_Get(1);  // side 0's combo lives in its opponent's record
        hurt->combo.changed = 1;
        hurt->combo.timer = 30;
        hurt->combo.damage = c.damage;
        // A damage of -1 marks the case with the held flag set, which must give the shortest shake
        // as well.
        if (c.damage < 0) BtlChar_SetHeldFlag(hurt, BtlFlag::F237);
        Hud_PreUpdate();
        // The first index is the side and the second the part: 0 for the panel, 1 for the gauge.
        // Side 0's combo hurts side 1, so side 1's entries are filled and side 0's must stay at
        // zero.
        const HudBShake got = Gauge()->shake[1][1];
        EXPECT_EQ(got.count, c.frames) << c.damage;
        EXPECT_EQ(got.amp, c.amp) << c.damage;
        EXPECT_EQ(Gauge()->shake[1][0].count, c.frames) << "the panel shakes too";
        EXPECT_EQ(Gauge()->shake[0][1].count, 0) << "not the own gauge";
        Hud_Term();
        BtlChar_FreeAll();
        Heap_ResetForTest();
        Dma_ResetForTest();
        Dma_InitBuffers();
    }
}

TEST_F(HudTest, PreviewShowsFixedIconsAndCombos) {
    // The switches are cleared before the variables are set and again after they are removed, so
    // that the preview neither misses them nor stays on for later tests.
    Test_ClearSwitches();
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_HUD_PREVIEW_CAPTURE", "1", 1);
    InitHud();
    Hud_Reset();
    Hud_PreUpdate();
    // This test sets up no duel of its own; the numbers are the preview's fixed ones. Side 0 has
    // four mask bits set (15) and side 1 three (7).
    EXPECT_EQ(Gauge()->statMask[0], 15u);
    EXPECT_EQ(Gauge()->statPos[0], 7u);
    EXPECT_EQ(Gauge()->statMask[1], 7u);
    EXPECT_EQ(Gauge()->statPos[1], 3u);
    EXPECT_EQ(Combo()->hits[0], 12u);
    EXPECT_EQ(Combo()->damage[0], 4680);
    EXPECT_EQ(Combo()->hits[1], 8u);
    EXPECT_EQ(Combo()->damage[1], 2340);
    unsetenv("KRV_RENDER_TEST");
    unsetenv("KRV_HUD_PREVIEW_CAPTURE");
    Test_ClearSwitches();
}

}  // namespace
