// Menu clip effects and digit clips on a synthetic clip: which digit clips show which cells,
// digit lists, the blink's timing and random draws, the mouth following lip sync, sheets and
// scrolls.
#include <cstring>
#include <string>
#include <vector>

#include "gfx/flash.h"
#include "gfx_fixture.h"
#include "maths/rand.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_util.h"
#include "support/flash_clip_file.h"
#include "support/menu_pack_file.h"
#include "sys/heap.h"

namespace {
using clipfile::Bytes;

// Builds one small synthetic clip for each test and checks what the number, blink, mouth, sheet
// and scroll calls leave in it. Each test passes a label pattern or a reference to a drawing call,
// then reads the clip's visible flag and texture rectangle back as a Cell, so nothing has to be
// rendered. The fixture resets the global state that the calls share, namely the random generator
// and the lip sync, before it creates the clip. Timers and frame counters belong to the tests and
// are passed by address, which lets a test follow them from call to call.
struct Cell {
    bool shown;
    s32 u0, v0, u1, v1;
    bool operator==(const Cell &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Cell &c) {
    return o << (c.shown ? "shown " : "hidden ") << c.u0 << "," << c.v0 << "-" << c.u1 << "," << c.v1;
}
// A shown digit d of a 32 x 32 sheet.
Cell Digit(int d) { return {true, d % 4 * 32, d / 4 * 32, d % 4 * 32 + 32, d / 4 * 32 + 32}; }
// Look returns this for a clip whose visible flag is clear, whatever rectangle it still holds, so
// leftovers of an earlier draw cannot affect a comparison.
const Cell kHidden{false, 0, 0, 0, 0};

// SetUp leaves a played clip with the digit clips n_0 to n_3 and an eye. A fatal failure there,
// such as a clip without a root, keeps the test body from running.
class MenuClipTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Flash_ResetForTest();
        // A fixed seed makes the blink and mouth tests see the same draws on every run.
        Rand_Seed(7);
        LipSync_Clear();
        gLipSyncOpen = gLipSyncWaiting = 0;
        std::vector<menupack::Named> n;
        for (int i = 0; i < 4; i++) n.push_back({"n_" + std::to_string(i), 0, 0, true});
        for (int i = 0; i < 3; i++) n.push_back({"p_" + std::to_string(i), 0, 0, false});
        n.push_back({"eye", 0, 0, true});
        flash = Port_Ptr<Flash>(Heap_Alloc(sizeof(Flash), 16, 0, kHeapAny));
        Flash_Create(flash, InHeap(menupack::WindowClip(n, {}, 1, 0)), 0);
        ASSERT_NE(flash->root, 0u);
        Flash_Play(flash, 1);
        Flash_Advance(flash);
    }
    // The name must be one that SetUp put in the clip: the check records a failure but does not
    // return, and the index is then added to the item array.
    FlashClip *Clip(const char *name) {
        FlashRef r;
        Flash_FindLabel(flash, nullptr, name, &r);
        EXPECT_GE(r.index, 0) << name;
        return Port_Ptr<FlashClip>(Port_Ptr<FlashClipList>(flash->clips)->items) + r.index;
    }
    FlashRef Ref(const char *name) {
        FlashRef r;
        Flash_FindLabel(flash, nullptr, name, &r);
        return r;
    }
    Cell Look(const char *name) {
        FlashClip *c = Clip(name);
        if (!(c->flags & kFlashClipVisible)) return kHidden;
        const FlashUv &uv = c->prop.uv;
        return {true, uv.u0, uv.v0, uv.u1, uv.v1};
    }
    // n_3 .. n_0, the highest position first.
    std::vector<Cell> Digits() {
        std::vector<Cell> out;
        // Highest position first makes an expected list read like the printed number: 42 is
        // hidden, hidden, 4, 2.
        for (int i = 3; i >= 0; i--) out.push_back(Look(("n_" + std::to_string(i)).c_str()));
        return out;
    }
    // Run before each draw, so that a digit shown by the previous case cannot pass for one shown
    // by this case.
    void HideAll() {
        for (int i = 0; i < 4; i++) {
            const FlashRef r = Ref(("n_" + std::to_string(i)).c_str());
            Flash_ClipSetFlags(flash, &r, 0x2, 0);
        }
    }
    Flash *flash = nullptr;
};

struct NumCase {
    const char *what;
    int count, value, mode;
    std::vector<Cell> cells;  // n_3 .. n_0
};

TEST_F(MenuClipTest, NumDrawPicksOneCellPerDigitClip) {
    // The blank is a cell of the sheet like any digit, so a position showing it is visible and
    // differs from kHidden.
    const Cell b = Digit(kNumBlank);
    // Digit 7 is column 3, row 1 of the sheet, so its cell is 96,32-128,64. The smallest int has
    // the magnitude 2147483648, ten digits for four clips: n_3 to n_0 show its last four, 3648,
    // and the positions without a clip are passed over.
    const NumCase cases[] = {
        {"7 in 3, leading zeros hidden", 3, 7, 0, {kHidden, kHidden, kHidden, Digit(7)}},
        {"7 in 3, leading zeros shown", 3, 7, 1, {kHidden, Digit(0), Digit(0), Digit(7)}},
        {"0 with count 0 is one 0", 0, 0, 0, {kHidden, kHidden, kHidden, Digit(0)}},
        {"negative shows its magnitude", 4, -305, 0, {kHidden, Digit(3), Digit(0), Digit(5)}},
        {"inner zeros show in mode 0", 4, 1002, 0, {Digit(1), Digit(0), Digit(0), Digit(2)}},
        {"count 0 takes the value's digits", 0, 42, 1, {kHidden, kHidden, Digit(4), Digit(2)}},
        {"mode 2 blanks every position", 3, 123, 2, {kHidden, b, b, b}},
        {"a negative count does nothing", -1, 5, 1, {kHidden, kHidden, kHidden, kHidden}},
        {"the smallest int in ten", 0, INT32_MIN, 0, {Digit(3), Digit(6), Digit(4), Digit(8)}},
    };
    for (const NumCase &c : cases) {
        HideAll();
        Num_Draw(flash, "n_%d", 0, c.count, c.value, 32, 32, c.mode);
        EXPECT_EQ(Digits(), c.cells) << c.what;
    }
}

TEST_F(MenuClipTest, NumDrawExAndChildNameTheirClipsAndShowTheSignCell) {
    NumStyle s{};
    s.w = s.h = 32;
    s.first = 1;  // n_1 is the units
    s.count = 3;
    s.flags = kNumSignCell;
    HideAll();
    Num_DrawEx(flash, &s, "n_%d", nullptr, 7);
    // Three positions starting at n_1 end at n_3. The 7 takes n_2's right neighbour n_1, the sign
    // cell stands directly left of it in n_2, and n_3 stays hidden because leading zeros are off.
    EXPECT_EQ(Digits(), (std::vector<Cell>{kHidden, Digit(kNumBlank), Digit(7), kHidden}));
    s.flags = kNumLeadingZeros;
    HideAll();
    Num_DrawEx(flash, &s, "n_%d", nullptr, 7);
    EXPECT_EQ(Digits(), (std::vector<Cell>{Digit(0), Digit(0), Digit(7), kHidden}));
    s.flags = kNumAllBlank;
    HideAll();
    Num_DrawEx(flash, &s, "n_%d", nullptr, 7);
    EXPECT_EQ(Look("n_3"), Digit(kNumBlank));
    // Positions name a parent that holds none of these clips: nothing is touched.
    HideAll();
    Num_DrawChild(flash, "nowhere_%d", "n_0", 0, 3, 123, 32, 32, 1, 1);
    EXPECT_EQ(Digits(), (std::vector<Cell>(4, kHidden)));
}

TEST_F(MenuClipTest, DigitListsAndTheirDrawing) {
    // The expected digits include the end mark 255; 10 stands for a blanked leading position.
    struct Case {
        int value, count, zeroPad;
        std::vector<u8> digits;
    };
    // The units digit survives even for 0, so 0 in 3 without padding is 10, 10, 0. The sign is
    // dropped: -907 gives 9, 0, 7.
    const Case cases[] = {
        {45, 4, 0, {10, 10, 4, 5, 255}},  {45, 4, 1, {0, 0, 4, 5, 255}},  {0, 3, 0, {10, 10, 0, 255}},
        {0, 3, 1, {0, 0, 0, 255}},        {-907, 3, 0, {9, 0, 7, 255}},   {1000, 4, 0, {1, 0, 0, 0, 255}},
        {5, 1, 0, {5, 255}},
    };
    for (const Case &c : cases) {
        u8 d[16];
        // 0xEE is neither a digit, 10 nor 255, so a byte written after the end mark shows up in
        // the last check of the loop.
        memset(d, 0xEE, sizeof d);
        Num_ToDigits(d, c.value, c.count, c.zeroPad);
        EXPECT_EQ(std::vector<u8>(d, d + c.digits.size()), c.digits) << c.value << " in " << c.count;
        EXPECT_EQ(d[c.digits.size()], 0xEE) << "nothing written past the end mark";
    }
    // The magnitude of INT32_MIN does not fit in an s32, yet it has to count as ten digits.
    for (auto [v, n] : {std::pair{0, 1}, {9, 1}, {-10, 2}, {99999, 5}, {INT32_MIN, 10}, {INT32_MAX, 10}})
        EXPECT_EQ(Num_CountDigits(v), n) << v;
    EXPECT_EQ(Num_Pow(10, 3), 1000);
    // An exponent of 0 gives the base back, not 1.
    EXPECT_EQ(Num_Pow(7, 0), 7);

    FlashUv cells[11];
    // Cell i spans u from i to i + 1, so the u0 read back tells which list entry picked it.
    for (int i = 0; i < 11; i++) cells[i] = {i, 0, i + 1, 1, 0};
    const FlashRef refs[4] = {Ref("n_3"), Ref("n_2"), Ref("n_1"), Ref("n_0")};
    // List entries pair with refs in order: 10 hides n_3, 4 goes to n_2, 12 hides n_1 instead of
    // indexing past the 11 cells, and 5 goes to n_0.
    const u8 list[] = {10, 4, 12, 5, 255};  // 12: a value wider than its list
    Num_DrawDigits(flash, refs, 6, 9, cells, list);
    EXPECT_EQ(Digits(), (std::vector<Cell>{kHidden, {true, 4, 0, 5, 1}, kHidden, {true, 5, 0, 6, 1}}));
    EXPECT_EQ(Clip("n_0")->prop.x.bits, f32::fromInt(6).bits);
    EXPECT_EQ(Clip("n_0")->prop.y.bits, f32::fromInt(9).bits);
}

TEST_F(MenuClipTest, BlinkRunsItsTwelveFramesAndDrawsOnlyFromTimer135) {
    const FlashRef eye = Ref("eye");
    s32 timer = 0;
    for (s32 t = 0; t < 135; t++) {
        // A random draw moves gRandIndex, so an unchanged index proves that the call drew nothing.
        const s32 indexBefore = gRandIndex;
        FlashAnim_Blink(flash, &eye, &timer, 2);
        ASSERT_EQ(timer, t + 1) << "no reset before 135";
        ASSERT_EQ(gRandIndex, indexBefore) << "no draw before 135, t " << t;
        const FlashClip *c = Clip("eye");
        // Here t is the timer as the call found it: open for 36 to 39, shut for 40 to 43, open
        // again for 44 to 47, hidden otherwise. The last argument, 2, is the open texture and the
        // one after it the shut one.
        const bool open = (t >= 36 && t <= 39) || (t >= 44 && t <= 47), shut = t >= 40 && t <= 43;
        ASSERT_EQ((c->flags & kFlashClipVisible) != 0, open || shut) << t;
        if (open || shut) { ASSERT_EQ(c->prop.uv.tex, shut ? 3 : 2) << t; }
    }
    // From 135 on every call draws; a reset comes with a draw above 7, or past 300 at the latest.
    int calls = 0;
    // The cap of 200 ends the loop even if the timer never resets. It lies above the 166 calls
    // allowed below, one for each timer value from 135 to 300.
    while (timer != 0 && calls < 200) {
        const s32 indexBefore = gRandIndex;
        FlashAnim_Blink(flash, &eye, &timer, 2);
        EXPECT_NE(gRandIndex, indexBefore);
        calls++;
    }
    EXPECT_EQ(timer, 0);
    EXPECT_LE(calls, 300 - 135 + 1);
    // An invalid reference leaves the timer alone.
    const FlashRef none{-1, 0};
    FlashAnim_Blink(flash, &none, &timer, 2);
    // With a valid reference the timer would have gone from 0 to 1, as in the first loop.
    EXPECT_EQ(timer, 0);
}

TEST_F(MenuClipTest, TalkShowsTheClosedMouthWhileTheTrackSaysClosed) {
    const FlashRef mouth = Ref("eye");
    s32 timer = 0;
    FlashAnim_Talk(flash, &mouth, &timer, 4);  // no track: closed
    EXPECT_EQ(Clip("eye")->prop.uv.tex, 5);
    EXPECT_EQ(timer, 0);
    // An open mouth: every sixth frame draws one of the three shapes.
    static u8 data[16 + 8];
    memset(data, 0, sizeof data);
    data[8] = 2;
    // Two pairs: at 0 the state becomes 1, open, and at 100 it becomes 0, closed.
    const u16 keys[4] = {0, 1, 100, 0};  // open from 0 to 100
    memcpy(data + 16, keys, sizeof keys);
    LipSync_StartSized(Port_Addr(data), sizeof data);
    // Cleared by hand so that the calls below do not depend on what the start left in the flag.
    gLipSyncWaiting = 0;
    for (int i = 1; i <= 12; i++) {
        const s32 indexBefore = gRandIndex;
        FlashAnim_Talk(flash, &mouth, &timer, 4);
        EXPECT_EQ(timer, i);
        // Calls 6 and 12 draw a shape; the others must leave the generator alone.
        EXPECT_EQ(gRandIndex != indexBefore, i % 6 == 0) << i;
    }
}

TEST_F(MenuClipTest, SheetStepsCellsAndScrollWraps) {
    const FlashRef r = Ref("eye");
    const FlashUv uv{8, 4, 16, 16, 0};  // origin (8, 4), cells 16 x 16
    s32 timer = 0, frame = 0;
    std::vector<s32> seen;
    for (int i = 0; i < 12; i++) {
        // Four cells at three calls each. The frame is read after the call, so the third call
        // already reports 1 and the twelfth wraps from 3 to 0.
        FlashAnim_Sheet(flash, &r, &timer, &frame, &uv, 2, 2, 3);
        seen.push_back(frame);
    }
    EXPECT_EQ(seen, (std::vector<s32>{0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0}));
    // Frame 2 of a sheet two cells wide is column 0, row 1. Its start is 8 + 0, 4 + 16 and its end
    // 16, 32, without the origin added.
    frame = 2;
    timer = 0;
    FlashAnim_Sheet(flash, &r, &timer, &frame, &uv, 2, 2, 5);
    const FlashUv &got = Clip("eye")->prop.uv;
    EXPECT_EQ((std::vector<s32>{got.u0, got.v0, got.u1, got.v1}), (std::vector<s32>{8, 4 + 16, 16, 32}))
        << "the origin moves the start corner only";
    FlashAnim_Sheet(flash, &r, &timer, &frame, &uv, 0, 2, 0);  // no cells: nothing, no division
    EXPECT_EQ(timer, 1);

    const FlashUv strip{0, 0, 64, 32, 0};
    f32 x = f32::fromInt(60);
    FlashAnim_Scroll(flash, &r, &strip, &x, nullptr, f32::fromInt(6), kZero);
    EXPECT_EQ(Clip("eye")->prop.uv.u0, 60) << "this frame uses the offset before the step";
    EXPECT_EQ(Clip("eye")->prop.uv.u1, 124);
    EXPECT_EQ(x.bits, f32::fromInt(2).bits) << "66 wraps at the width";
    // The window from 60 to 124 runs past the strip's width of 64, so the texture has to repeat.
    EXPECT_NE(Clip("eye")->prop.flags & kFlashPropRepeat, 0u);
    f32 y = f32::fromInt(1);
    // 1 - 3 is -2, and adding the height 32 gives 30. The null x leaves that axis without an
    // offset.
    FlashAnim_Scroll(flash, &r, &strip, nullptr, &y, kZero, f32::fromInt(-3));
    EXPECT_EQ(y.bits, f32::fromInt(30).bits) << "below 0 wraps up by the height";
}
}  // namespace
