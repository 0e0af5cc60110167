// Drawing shared by the character list and password entry: the scrolling list of saved fighters
// (arrows, scroll bar, rows), the status plates, the guide and the background strip.
#include <cstdio>

#include "gfx/dma.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "sys/stream.h"
#include "dc_view.h"

namespace {

constexpr f32 kBright = F32(0x3F800000), kDim = F32(0x3F000000);  // 1.0, 0.5
// Applied to the knob's height only; its width keeps scale 1.
constexpr f32 kKnobScale = F32(0x3F9B3E82);                       // 1.2128570
constexpr f32 kBgStep = F32(0xBE1C09C1);                          // -0.15238094
constexpr int kKnobRange = 181;
constexpr int kScreenW = 512, kScreenH = 448;
// Each stat has up to four marks, while the slot plate's marks are numbered 4 to 10.
constexpr int kStatRows = 4, kStatMarks = 4, kSlotMarkFirst = 4, kSlotMarkLast = 10;
constexpr int kRowPlates = 4;

// Shared with ScissorBegin, which reads it when a plate is drawn. The value that counts is
// therefore the last one set before the clip is drawn.
int sScissorY1;

void ScissorBegin(u32) { Dma_AddScissor(175, 511, 106, sScissorY1); }
// Restores the full 512 by 448 screen, so that only the plates are cut to the list.
void ScissorEnd(u32) { Dma_AddScissor(0, kScreenW - 1, 0, kScreenH - 1); }

// fmt must hold exactly one %d, which n fills in. Names of 40 characters or more would be cut
// short.
void Show(const char *parent, const char *fmt, int n, bool on) {
    char name[40];
    std::snprintf(name, sizeof name, fmt, n);
    Clip_Show(Clip_Ref(parent, name), on);
}

}  // namespace

// Only registers the callbacks, so call it before Flash_Draw. Each plate opens and closes its own
// scissor, so clips drawn between plates are not cut.
void DcView_SetScissorRows(Flash *f, int y1) {
    sScissorY1 = y1;
    for (int i = 1; i <= kRowPlates; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_menu_plate2_%d", i);
        FlashRef r{-1, 0};
        Flash_FindLabel(f, nullptr, name, &r);
        Flash_ClipSetCallbackA(f, &r, ScissorBegin, 0);
        Flash_ClipSetCallbackB(f, &r, ScissorEnd, 0);
    }
}

void DcView_Arrows(int top) {
    Clip_Uv(Clip_Ref("mc_yajirusi_up", "mc_yajirusi_icon_up"), 0, 32, 32, 64);
    Clip_Uv(Clip_Ref("mc_yajirusi_down", "mc_yajirusi_icon_down"), 32, 32, 64, 64);
    if (top == 0) Clip_Show("mc_yajirusi_up", false);
    if (top == kDcListTopMax) Clip_Show("mc_yajirusi_down", false);
    const FlashRef knob = Clip_Ref(nullptr, "mc_scroll_bar_point");
    Flash *f = Clip_Flash();
    if (!f) return;
    Flash_ClipSetScale(f, &knob, kOne, kKnobScale);
    // Multiplying before dividing keeps the precision: with fourteen records, top 7 gives 7 * 181
    // / 14 = 90.
    Flash_ClipSetOffset(f, &knob, 0, top * kKnobRange / kDcRecs);
}

void DcView_Rows(Flash *f, const DcRowsView &v) {
    for (int plate = 1; plate <= kRowPlates; plate++) {
        // With top 5, plates 1 to 3 show records 5, 6 and 7. Plate 4 takes its record from extra
        // instead.
        const int i = plate == kRowPlates ? v.extra : v.top + plate - 1;
        char name[32];
        std::snprintf(name, sizeof name, "mc_menu_plate2_%d", plate);
        const FlashRef r = Clip_Ref(nullptr, name);
        // An index outside the list counts as empty, which also covers extra = -1.
        const s32 chara = i >= 0 && i < kDcRecs ? v.chara[i] : kDcNoChara;
        if (chara == kDcNoChara) {
            // An empty row is dim unless the cursor is on it. Plate 4 is not a cursor row, so when
            // empty it is always dim.
            const bool cursor = plate != kRowPlates && plate - 1 == v.row;
            Flash_ClipSetAlpha(f, &r, cursor ? kBright : kDim);
            continue;
        }
        const FlashRef on1 = Clip_Ref(name, "mc_menu_text1_on"), on2 = Clip_Ref(name, "mc_menu_text2_on");
        TextBox_AttachLine(f, &on1, 0, 0, chara, v.name[plate - 1]);
        TextBox_AttachLine(f, &on2, 0, 0, chara, v.form[plate - 1]);
        Flash_ClipSetAlpha(f, &r, kBright);
    }
}

// bonus[0] is the slot count and bonus[1] to bonus[4] are signed stat values, so the array needs
// five entries. Works on the current clip.
void DcView_Status(const s32 *bonus, s32 attr) {
    const s32 slots = bonus[0];
    // Hides the marks beyond the slot count: 3 slots hide marks 7 to 10, and 0 slots hide all
    // seven. Above 6 nothing is hidden.
    if (slots <= 6)
        for (int k = slots + kSlotMarkFirst; k <= kSlotMarkLast; k++)
            Show("mc_status_ability_base2_1", "mc_status_ability_plus_%d", k, false);
    // The label row is 7 for counts up to 7 and follows the count above that, so 8 slots read the
    // texture from 160 to 180.
    const s32 r = slots > 6 ? slots : 7;
    Clip_Uv(Clip_Ref("mc_status_ability_base2_1", "mc_text_ability_1"), 0, 20 * r, 128, 20 * r + 20);
    for (int k = 1; k <= kStatRows; k++) {
        char base[40];
        std::snprintf(base, sizeof base, "mc_status_ability_base1_%d", k);
        // All marks are hidden first, because the previous fighter may have had more of them or
        // the opposite sign.
        for (int m = 1; m <= kStatMarks; m++) {
            Show(base, "mc_status_ability_minus_%d", m, false);
            Show(base, "mc_status_ability_plus_%d", m, false);
        }
        const s32 v = bonus[k];
        // Only one of these two loops runs for a given value: -2 shows minus marks 1 and 2, 6
        // shows four plus marks, and 0 shows none.
        for (int m = 1; m <= -v && m <= kStatMarks; m++) Show(base, "mc_status_ability_minus_%d", m, true);
        for (int m = 1; m <= v && m <= kStatMarks; m++) Show(base, "mc_status_ability_plus_%d", m, true);
        Clip_Uv(Clip_Ref(base, "mc_text_ability_1"), 0, 20 * k, 128, 20 * k + 20);
    }
    Flash *f = Clip_Flash();
    const FlashRef a = Clip_Ref(nullptr, "mc_status_attribute");
    if (f) Flash_ClipSetTex(f, &a, attr);
}

// Makes f the current clip and leaves it so. blink and talk are the caller's counters and must
// persist between frames.
void DcView_Guide(Flash *f, s32 *blink, s32 *talk, bool quiet) {
    Clip_Use(f);
    const FlashRef eye = Clip_Ref(nullptr, "mc_guide_eye"), mouth = Clip_Ref(nullptr, "mc_guide_mouth");
    FlashAnim_Blink(f, &eye, blink, 0);
    if (quiet || Voice_GetStat(0) == kDcVoiceEnded) FlashAnim_ShowNext2(f, &mouth, 0);
    else FlashAnim_Talk(f, &mouth, talk, 0);
}

// Without step the speed is zero, so the strip is placed at *x without moving it. That lets two
// clips share one position.
void DcView_Cloud(Flash *f, f32 *x, bool step) {
    Clip_Use(f);
    const FlashRef strip = Clip_Ref(nullptr, "mc_compane_3");
    const FlashUv uv = {0, 0, 64, 64, 0};
    FlashAnim_Scroll(f, &strip, &uv, x, nullptr, step ? kBgStep : kZero, kZero);
}
