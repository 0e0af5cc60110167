// The system dialog over a synthetic dialog file: opening, input on the two choice plates,
// closing, the labels its clip is sent to, and no box without room in the heap.
#include <cstring>
#include <vector>

#include "gfx/flash.h"
#include "gfx_fixture.h"
#include "support/flash_clip_file.h"
#include "sys/dialog.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {
using namespace clipfile;

// Plates (timeline 0) with their two text children (timeline 1); the window's labels on the
// main timeline, where opening turns input on and closing ends with the end trigger.
Bytes DialogClip() {
    Clip c;
    c.shapes = {{{-1, 0x202020FF, 0, 100, 0, 50}}};
    c.timelines = {{2, {}}, {1, {{"", PlaceShape(1, 0, Matrix(0))}}}};
    Bytes plate0 = PlaceClip(1, 1, Matrix(0), "mc_menu_text_off");
    Append(plate0, PlaceClip(2, 1, Matrix(0), "mc_menu_text_on"));
    Append(plate0, Actions(ActStop()));
    c.timelines[0].frames = {
        {"fl_off_start", plate0}, {"fl_on_start", Actions(ActStop())}, {"fl_ok", Actions(ActStop())}};
    c.instances = {0, 0, 1, 1, 1, 1};
    c.main.depths = 2;
    Bytes f0 = PlaceClip(1, 0, Matrix(0), "mc_menu_plate_1");
    Append(f0, PlaceClip(2, 0, Matrix(0), "mc_menu_plate_2"));
    Append(f0, Actions(ActStop()));
    Bytes open = ActCommand("pad", "true");
    Append(open, ActStop());
    Bytes close = ActCommand("pad", "false");
    Append(close, ActCommand("trigger", "end"));
    Append(close, ActStop());
    c.main.frames = {{"", f0},
                     {"fl_window_s_in", Actions(open)},
                     {"fl_window_s_out", Actions(close)},
                     {"fl_window_s_open", Actions(open)}};
    return Build(c);
}

// Word 5 the clip, word 6 an empty text table; no texture resources.
GAddr DialogFile() {
    Bytes clip = DialogClip();
    u32 table = (28 + static_cast<u32>(clip.size()) + 3) & ~3u;
    Bytes f;
    for (u32 w : {0u, 0u, 0u, 0u, 0u, 28u, table}) Put32(f, w);
    Append(f, clip);
    f.resize(table + 8, 0);
    GAddr a = Heap_Alloc(static_cast<int>(f.size()), 16, 0, kHeapAny);
    memcpy(Port_Ptr<u8>(a), f.data(), f.size());
    return a;
}

class DialogTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Flash_ResetForTest();
        Dialog_ResetForTest();
        memset(gPad, 0, sizeof gPad);
        Dialog_Init(DialogFile(), 0, 0);
        ASSERT_NE(gDialog->flash.root, 0u);
    }
    void TearDown() override {
        Dialog_Term();
        GfxTest::TearDown();
    }
    // The frame a plate's timeline stands on: 0 off, 1 on, 2 confirmed.
    static u32 PlateFrame(int plate) {
        FlashRef ref;
        const char *name = plate == 0 ? "mc_menu_plate_1" : "mc_menu_plate_2";
        EXPECT_EQ(Flash_FindLabel(&gDialog->flash, nullptr, name, &ref), 0);
        FlashClipList *list = Port_Ptr<FlashClipList>(gDialog->flash.clips);
        return Port_Ptr<FlashClip>(list->items)[ref.index].tl.frame;
    }
    static void Open() {
        Dialog_SetChoices(1);
        Dialog_Start(0);
        Dialog_Draw(1);
    }
};

struct InputCase {
    const char *what;
    int cursor;
    u32 repeat, pressed;
    int allowCancel;
    int result;
    int cursorAfter;
    u32 plateFrames[2];
};

class DialogInputTest : public DialogTest, public ::testing::WithParamInterface<InputCase> {};

INSTANTIATE_TEST_SUITE_P(Buttons, DialogInputTest,
                         ::testing::Values(InputCase{"left_wraps", 0, kGameLeft, 0, 0, 0, 1, {0, 1}},
                                           InputCase{"right_wraps", 1, kGameRight, 0, 0, 0, 0, {1, 0}},
                                           InputCase{"confirm_first", 0, 0, kGameCross, 0, 1, 0, {2, 0}},
                                           InputCase{"confirm_second", 1, 0, kGameCross, 0, -2, 1, {0, 2}},
                                           InputCase{"cancel_ignored", 0, 0, kGameTriangle, 0, 0, 0, {1, 0}},
                                           InputCase{"cancel", 1, 0, kGameTriangle, 1, -1, 1, {0, 0}}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_P(DialogInputTest, OneFrameOfInput) {
    Open();
    ASSERT_EQ(Dialog_IsOpen(), 1);
    Dialog_SetCursor(GetParam().cursor);
    gPad[0].gameRepeat = GetParam().repeat;
    gPad[0].gamePressed = GetParam().pressed;
    EXPECT_EQ(Dialog_Input(GetParam().allowCancel), GetParam().result);
    EXPECT_EQ(gDialog->cursor, GetParam().cursorAfter);
    EXPECT_EQ(PlateFrame(0), GetParam().plateFrames[0]);
    EXPECT_EQ(PlateFrame(1), GetParam().plateFrames[1]);
    EXPECT_EQ((gDialog->flags & kDialogConfirmed) != 0, GetParam().result > 0 || GetParam().result == -2);
}

// Without room in the game heap there is no box: gDialog stays 0, nothing is written and the
// screen's calls on the box are safe.
TEST_F(DialogTest, NoRoomLeavesNoBox) {
    Dialog_Term();
    const GAddr file = DialogFile();
    std::vector<GAddr> fill;
    for (u32 n; (n = Heap_GetLargestFree()) >= 64;)
        fill.push_back(Heap_Alloc(static_cast<int>(n - 64), 16, 0, kHeapAny));
    Dialog_Init(file, 0, 0);
    EXPECT_EQ(gDialog.addr, 0u);
    // A screen's whole use of the box then does nothing: it reads as closed and cancels.
    Dialog_SetLayout(1);
    Dialog_SetMsgTable(0);
    Dialog_SetMsg(0);
    Dialog_SetTitle(0);
    Dialog_SetChoices(1);
    Dialog_SetPort(1);
    Dialog_SetCursor(1);
    Dialog_SetChoiceLabels(nullptr, nullptr);
    Dialog_Start(0);
    gPad[0].gamePressed = kGameCross;
    EXPECT_EQ(Dialog_Input(1), kDialogCancel);
    EXPECT_EQ(Dialog_Input(0), kDialogNone);
    gPad[0].gamePressed = 0;
    Dialog_Draw(1);
    EXPECT_EQ(Dialog_IsOpen(), 0);
    EXPECT_EQ(Dialog_IsClosed(), 1);
    EXPECT_EQ(Dialog_GetTitleTable(), 0u);
    Dialog_Term();
    for (GAddr a : fill) Heap_Free(a);
    Dialog_Init(file, 0, 0);
    EXPECT_NE(gDialog.addr, 0u);
}

TEST_F(DialogTest, NoInputBeforeTheWindowStandsOpenOrWithoutChoices) {
    gPad[0].gamePressed = kGameCross;
    Dialog_SetChoices(1);
    EXPECT_EQ(Dialog_Input(1), 0) << "the clip has not turned input on";
    Open();
    Dialog_SetChoices(0);
    EXPECT_EQ(Dialog_Input(1), 0);
    Dialog_SetChoices(1);
    gPad[1].gamePressed = 0;
    EXPECT_EQ(Dialog_Input(1), 1);
    Dialog_SetPort(1);
    EXPECT_EQ(Dialog_Input(1), 0) << "only the dialog's port answers";
}

TEST_F(DialogTest, CloseEndsWithTheClipsEndTrigger) {
    Open();
    Dialog_Start(0);  // a second open does nothing
    EXPECT_EQ(gDialog->flags, kDialogOpen | kDialogLit);
    Dialog_Start(1);
    EXPECT_EQ(gDialog->flags & (kDialogOpen | kDialogClosing), kDialogClosing);
    EXPECT_EQ(Dialog_IsClosed(), 0);
    Dialog_Draw(1);
    EXPECT_EQ(Dialog_IsClosed(), 1);
    EXPECT_EQ(Dialog_IsOpen(), 0);
}

TEST_F(DialogTest, HiddenWindowTextureAndPlatesFollowTheChoices) {
    Open();
    EXPECT_NE(Used(), 0u);
    FlashRef ref;
    Flash_FindLabel(&gDialog->flash, "mc_menu_plate_2", "mc_menu_text_on", &ref);
    ASSERT_GE(ref.index, 0);
    const FlashProp &p = Port_Ptr<FlashClip>(Port_Ptr<FlashClipList>(gDialog->flash.clips)->items)[ref.index].prop;
    EXPECT_EQ(p.uv.v0, 32);
    EXPECT_EQ(p.uv.v1, 64);
    EXPECT_TRUE(p.flags & kFlashPropUv);
    Dialog_SetChoices(0);
    Dialog_Draw(0);
    Flash_FindLabel(&gDialog->flash, nullptr, "mc_menu_plate_1", &ref);
    EXPECT_EQ(
        Port_Ptr<FlashClip>(Port_Ptr<FlashClipList>(gDialog->flash.clips)->items)[ref.index].flags & kFlashClipVisible,
        0u);
}
// A texture resource whose entry table lies past the file is not relocated (relocation would write
// outside the file); a good one in a second word still is.
TEST_F(DialogTest, TextureResourcesLeavingTheFileAreRefused) {
    Dialog_Term();
    for (u32 entOfs : {0x04000000u, 8u}) {
        Bytes f;
        for (u32 w : {0u, 32u, 0u, 0u, 0u, 0u, 0u, 0u}) Put32(f, w);
        for (u32 w : {1u, entOfs, 0u, 0u, 0u, 0u, 0u, 0u}) Put32(f, w);  // one texture, no texels
        f.resize(f.size() + 64, 0);
        const GAddr a = Heap_Alloc(static_cast<int>(f.size()), 16, 0, kHeapAny);
        memcpy(Port_Ptr<u8>(a), f.data(), f.size());
        Dialog_Init(a, 0, 0);
        if (entOfs == 8u) EXPECT_EQ(gDialog->tex0, a + 32 + 32) << "the good resource is relocated";
        else EXPECT_EQ(gDialog->tex0, 0u);
        Dialog_Term();
        Heap_Free(a);
    }
    Dialog_Init(DialogFile(), 0, 0);
}
}  // namespace
