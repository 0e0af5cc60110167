// Text boxes over a synthetic clip: presets, the attach's scale, offsets, colours and clip, and
// what the clip callback prints and flushes.
#include "font_fixture.h"
#include "gfx/flash.h"
#include "menu/font/text_box.h"
#include "support/flash_clip_file.h"

namespace {
using namespace clipfile;

// One placed sub-clip "caption" over a one-shape timeline.
GAddr CaptionClip() {
    Clip c;
    c.shapes = {{{-1, 0x202020FF, 0, 100, 0, 50}}};
    c.timelines = {{1, {{"", PlaceShape(1, 0, Matrix(0))}}}};
    c.instances = {0};
    c.main.depths = 1;
    // SetUp finds this sub-clip by the same name through Flash_FindLabel, so the two strings must
    // stay equal.
    Bytes f0 = PlaceClip(1, 0, Matrix(0), "caption");
    Append(f0, Actions(ActStop()));
    c.main.frames = {{"", f0}};
    Bytes b = Build(c);
    // Flash_Create takes a GAddr, so the built bytes move to the port's heap; the vector that
    // holds them is gone once this function returns.
    GAddr a = Heap_Alloc(static_cast<int>(b.size()), 16, 0, kHeapAny);
    memcpy(Port_Ptr<u8>(a), b.data(), b.size());
    return a;
}

// The clip callback is handed the address of this box's draw member, so the box lives outside the
// test bodies. It is shared, and each test calls TextBox_Init before relying on it.
TextBox gBox;
u16 gStr[64];
// Copies the text into the one shared buffer, so a result lasts only until the next call. The text
// may hold at most 63 units, which leaves room for the closing zero.
const u16 *S(const std::u16string &s) {
    for (size_t i = 0; i < s.size(); i++) gStr[i] = s[i];
    gStr[s.size()] = 0;
    return gStr;
}

class TextBoxTest : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        Flash_ResetForTest();
        flash = Port_Ptr<Flash>(Heap_Alloc(sizeof(Flash), 16, 0, kHeapAny));
        Flash_Create(flash, CaptionClip(), 0);
        ASSERT_NE(flash->root, 0u);
        Flash_Play(flash, 1);
        // The first frame's own commands place the sub-clip, so the clip is played and advanced
        // once before the label is looked up.
        Flash_Advance(flash);
        Flash_FindLabel(flash, nullptr, "caption", &ref);
        ASSERT_GE(ref.index, 0);
    }
    void TearDown() override {
        Flash_Destroy(flash);
        FontTest::TearDown();
    }
    // Attaches, then runs the clip callback as the player would, without a colour transform.
    void AttachAndDraw(const std::u16string &text, int x = 100, int y = 200) {
        TextBox_AttachString(flash, &ref, x, y, S(text), &gBox);
        TextBox_DrawClip(Port_Addr(&gBox.draw), nullptr);
    }
    Flash *flash = nullptr;
    FlashRef ref{};
};

TEST_F(TextBoxTest, PresetsSetTheirSettingsAndNothingElse) {
    struct Case {
        int preset, align, xOffset, flags;
        u32 color;  // RGBA bytes as 0xRRGGBBAA when flag bit 1
        int maxW, noFlush;
    };
    const Case cases[] = {
        {1, 2, 256, kTextBoxMaxW, 0, 225, 0},
        {2, 0, 0, kTextBoxMaxW, 0, 225, 0},
        {3, 2, 256, kTextBoxMaxW | kTextBoxColor, 0xFFFF0080u, 212, 0},
        {4, 0, 0, kTextBoxMaxW | kTextBoxColor, 0xFFFF0080u, 212, 0},
        {5, 0, 0, kTextBoxLineOfs, 0, 0, 1},
        {6, 0, 0, kTextBoxMaxW, 0, 352, 0},
        {9, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // The filler exposes any compared setting that TextBox_Init leaves unwritten: preset 9
        // expects zeros, which leftover 0xAB bytes would not match.
        memset(&gBox, 0xAB, sizeof gBox);
        TextBox_Init(&gBox, 0x1234, c.preset);
        EXPECT_EQ(gBox.text, 0x1234u);
        EXPECT_EQ(gBox.draw.align, c.align) << c.preset;
        EXPECT_EQ(gBox.unkC, c.xOffset) << c.preset;
        EXPECT_EQ(gBox.unk10, 0) << c.preset;
        EXPECT_EQ(gBox.flags, c.flags) << c.preset;
        // Joins the four bytes with red on top, so FF, FF, 00, 80 become the 0xFFFF0080 that
        // presets 3 and 4 expect.
        u32 rgba = static_cast<u32>(gBox.color[0]) << 24 | gBox.color[1] << 16 | gBox.color[2] << 8 | gBox.color[3];
        EXPECT_EQ(rgba, c.color) << c.preset;
        EXPECT_EQ(gBox.unk14[5], c.maxW) << c.preset;
        EXPECT_EQ(gBox.draw.noFlush, c.noFlush) << c.preset;
    }
    TextBox_Init(&gBox, 0, 5);
    // Only the first five values are line offsets; the sixth is the maximum width, compared in the
    // loop above.
    EXPECT_EQ(std::vector<s32>(gBox.unk14, gBox.unk14 + 5), (std::vector<s32>{32, 20, 10, 0, 0}));
}

TEST_F(TextBoxTest, AttachScalesOffsetsAndClips) {
    struct Case {
        const char *what;
        std::u16string text;
        std::function<void()> set;
        // The clip is listed here as left, top, right, bottom, while TextBox_SetRect takes both x
        // values first: its arguments 10, 200, 20, 100 give a clip of 10, 20, 200, 100.
        int x, y, clipX0, clipY0, clipX1, clipY1;
        u32 scaleX, scaleY;
    };
    // The unscaled width of "AAAA". A limit of w / 2 must halve the x scale, while w + 1 leaves it
    // at one, since narrower text is not stretched.
    const int w = 4 * fontfix::Width0('A');
    const Case cases[] = {
        {"plain", u"AAAA", [] {}, 100, 200, 0, 0, 511, 447, kOne.bits, kOne.bits},
        {"rectangle in its own order", u"A", [] { TextBox_SetRect(&gBox, 10, 200, 20, 100); }, 100, 200, 10, 20,
         200, 100, kOne.bits, kOne.bits},
        {"twice the maximum width", u"AAAA", [w] { TextBox_SetMaxWidth(&gBox, w / 2); }, 100, 200, 0, 0, 511, 447,
         kHalf.bits, kOne.bits},
        {"narrower than the maximum", u"AAAA", [w] { TextBox_SetMaxWidth(&gBox, w + 1); }, 100, 200, 0, 0, 511,
         447, kOne.bits, kOne.bits},
        {"twice the maximum height", u"A\nA", [] { TextBox_SetMaxHeight(&gBox, 20); }, 100, 200, 0, 0, 511, 447,
         kOne.bits, kHalf.bits},
        {"offsets", u"A", [] { TextBox_SetUnkC(&gBox, 7, -3); }, 107, 197, 0, 0, 511, 447, kOne.bits, kOne.bits},
        {"three lines take the third offset", u"A\nA\nA",
         [] { TextBox_SetLineOffsets(&gBox, 1, 2, 30, 4, 5); }, 100, 230, 0, 0, 511, 447, kOne.bits, kOne.bits},
        {"six lines take none", u"A\nA\nA\nA\nA\nA", [] { TextBox_SetLineOffsets(&gBox, 1, 2, 3, 4, 5); }, 100, 200,
         0, 0, 511, 447, kOne.bits, kOne.bits},
    };
    // Only the axis over its limit shrinks: two lines against a height of 20 halve scaleY alone.
    // Line offsets are picked by the number of lines, so three lines move y from 200 to 230, and
    // six lines, with only five offsets to pick from, stay at 200.
    for (const Case &c : cases) {
        TextBox_Init(&gBox, 0, 0);
        // Leaves the command in the queue after the callback, so that it can be read back below.
        // Without this call, a box such as preset 2 flushes at once.
        TextBox_SetUnk80(&gBox, 1);
        c.set();
        // Commands stay queued here, so without this the next case would find two of them and read
        // the earlier one at index 0.
        Font_SetCmdCount(0);
        AttachAndDraw(c.text);
        ASSERT_EQ(Font_GetCmdCount(), 1) << c.what;
        const FontCmd *cmd = Font_GetCmd(0);
        EXPECT_EQ(cmd->x, c.x) << c.what;
        EXPECT_EQ(cmd->y, c.y) << c.what;
        EXPECT_EQ(cmd->clipX0, c.clipX0) << c.what;
        EXPECT_EQ(cmd->clipY0, c.clipY0) << c.what;
        EXPECT_EQ(cmd->clipX1, c.clipX1) << c.what;
        EXPECT_EQ(cmd->clipY1, c.clipY1) << c.what;
        EXPECT_EQ(cmd->scaleX.bits, c.scaleX) << c.what;
        EXPECT_EQ(cmd->scaleY.bits, c.scaleY) << c.what;
        EXPECT_EQ(cmd->shadowMode, 2u) << c.what;
        // Font commands hold alpha in the top byte and red in the lowest: this is white at alpha
        // 0x80, and the shadow is a dark grey at 0x40.
        EXPECT_EQ(cmd->color, 0x80FFFFFFu) << c.what;
        EXPECT_EQ(cmd->shadowColor, 0x40202020u) << c.what;
    }
}

TEST_F(TextBoxTest, TheCallbackFollowsTheClipAndItsColourTransform) {
    TextBox_Init(&gBox, 0, 2);
    TextBox_SetColor(&gBox, 0x10204080u);
    TextBox_SetUnk80(&gBox, 1);
    TextBox_AttachString(flash, &ref, 10, 20, S(u"A"), &gBox);
    FlashProp prop{};
    prop.x = f32::fromInt(5);
    prop.y = f32::fromInt(-2);
    // A zeroed transform would multiply every channel to nothing, so each factor starts at one
    // before red is changed.
    for (int i = 0; i < 4; i++) prop.cx.mul[i] = kOne;
    prop.cx.mul[0] = F32(0x40000000);  // red doubled
    prop.cx.add[1] = 300;              // green past the top
    prop.cx.add[2] = -100;             // blue below the bottom
    // The clip's 5, -2 is added to the attached 10, 20. Red 0x10 doubles to 0x20, green 0x20 + 300
    // stops at 0xFF, blue 0x40 - 100 stops at 0, and alpha stays 0x80; the command stores them in
    // reverse byte order.
    TextBox_DrawClip(Port_Addr(&gBox.draw), &prop);
    ASSERT_EQ(Font_GetCmdCount(), 1);
    const FontCmd *cmd = Font_GetCmd(0);
    EXPECT_EQ(cmd->x, 15);
    EXPECT_EQ(cmd->y, 18);
    EXPECT_EQ(cmd->color, 0x8000FF20u) << "red doubled, green and blue clamped";
}

TEST_F(TextBoxTest, TransparentClipsPrintNothingAndNoFlushWaits) {
    struct Case {
        const char *what;
        int preset;
        f32 alpha;
        // An empty queue alone could mean either nothing printed or already flushed, so the
        // sprites in the next field tell the two apart.
        int queued;  // commands left after the callback
        bool drawn;  // sprites written by it
    };
    const Case cases[] = {
        {"a faded clip", 2, kZero, 0, false},
        {"preset 5 waits for the next flush", 5, kOne, 1, false},
        {"other presets flush at once", 2, kOne, 0, true},
    };
    for (const Case &c : cases) {
        Dma_ResetBuffers();
        Font_SetCmdCount(0);
        TextBox_Init(&gBox, 0, c.preset);
        // Set in each case, because the first one leaves the shared clip fully transparent.
        // AttachAndDraw passes no transform, so this alpha has to come from the clip itself.
        Flash_ClipSetAlpha(flash, &ref, c.alpha);
        AttachAndDraw(u"A");
        EXPECT_EQ(Font_GetCmdCount(), c.queued) << c.what;
        EXPECT_EQ(!Sprites(Pending()).empty(), c.drawn) << c.what;
    }
}

TEST_F(TextBoxTest, AnInvalidClipOrLineRemovesTheCallback) {
    // The offset counts bytes from the start of the block: 12 bytes is three s32 values, which
    // lands on sBlock[3].
    static s32 sBlock[4] = {0, 12, 0, 0};  // line 0's offset, then its text
    sBlock[3] = 'A';
    TextBox_Init(&gBox, Port_Addr(sBlock), 2);
    TextBox_AttachLine(flash, &ref, 0, 0, 0, &gBox);
    EXPECT_EQ(gBox.draw.str, Port_Addr(&sBlock[3]));
    // The valid attach above comes first so that there is a callback to remove. A negative line
    // and a clip reference with index -1 are then tried in turn.
    TextBox_AttachLine(flash, &ref, 0, 0, -1, &gBox);
    FlashRef bad{-1, 0};
    TextBox_AttachLine(flash, &bad, 0, 0, 0, &gBox);
    // Goes through the player rather than calling TextBox_DrawClip directly, since the player is
    // what would reach a callback still on the clip.
    Flash_Draw(flash);
    EXPECT_EQ(Font_GetCmdCount(), 0) << "no callback left to print";
}
}  // namespace
