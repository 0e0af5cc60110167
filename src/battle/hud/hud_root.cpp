// HUD root: the Hud record and its HUD file, the per-frame feed from the fighters, the draw pass
// with its element order and layout markers, the show flags and slides, and the node tree.
#include <cstdio>
#include <cstring>

#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_seq.h"
#include "battle/hud/hud.h"
#include "battle/hud/hud_combo.h"
#include "battle/hud/hud_gauge.h"
#include "battle/hud/hud_parts.h"
#include "battle/hud/hud_timer.h"
#include "battle/tag/tag_battle.h"
#include "gfx/mdl_reloc.h"
#include "menu/hub/port_mko.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/gs/input.h"
#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/gs_marker.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

// Battle lifetime: made by Hud_Init, freed by Hud_Term.
GAddr gHud;

namespace {
// Process lifetime: the preview combos are fed once per run.
bool sPreviewFed;

// The record is looked up from its address at each call, so a null result means there is no HUD
// this battle. Code that uses the result unchecked has to sit behind a test of gHud.
Hud *H() { return gHud ? Port_Ptr<Hud>(gHud) : nullptr; }
HudNode *Root(GAddr a) { return a ? Port_Ptr<HudNode>(a) : nullptr; }

using Callback = void (*)(HudNode *);
// Nodes keep their update and draw callbacks as indexes into this table, not as pointers, so the
// order here has to match the ids handed to HudNode_Build. An entry put in the middle shifts each
// id after it. Entry 0 is null and stands for "no callback".
constexpr Callback kCallbacks[kHudCbCount] = {
    nullptr,
    HudGauge_UpdateRoot,
    HudGauge_UpdatePanel,
    HudGauge_UpdateHpTrail,
    HudGauge_UpdateKi,
    HudGauge_UpdateKiLamps,
    HudGauge_UpdateMaxPower,
    HudGauge_UpdateMaxPowerLamps,
    HudGauge_UpdateBlast,
    HudGauge_UpdateStatIcons,
    HudGauge_UpdateAura,
    HudGauge_DrawSprites,
    HudGauge_DrawHp,
    HudGauge_DrawHpBarCount,
    HudGauge_DrawBlast,
    HudGauge_DrawAura,
    HudGauge_DrawFace,
    HudTimer_UpdateRoot,
    HudTimer_UpdateDigits,
    HudTimer_Draw,
    HudCombo_UpdateRoot,
    HudCombo_UpdateMessage,
    HudCombo_UpdateText,
    HudCombo_StoreTextPos,
    HudCombo_UpdateDamage,
    HudCombo_UpdateHits,
    HudCombo_DrawSprites,
    HudTeam_UpdateRoot,
    HudTeam_DrawSprites,
    HudTeam_UpdateFaceA,
    HudTeam_UpdateFaceB,
    HudTeam_DrawFaceA,
    HudTeam_DrawFaceB,
    HudTeam_UpdateHpA,
    HudTeam_UpdateHpB,
    HudTeam_DrawHpA,
    HudTeam_DrawHpB,
    HudTeam_UpdateGauge,
    HudTeam_DrawGauge,
    HudCaption_Update,
    HudCaption_Draw,
    HudNotice_UpdateReady,
    HudNotice_UpdateFight,
    HudNotice_UpdateKo,
    HudNotice_UpdateBandA,
    HudNotice_UpdateBandB,
    HudNotice_UpdateSpinA,
    HudNotice_UpdateSpinB,
    HudNotice_UpdateTrail,
    HudNotice_UpdateBanner,
    HudNotice_DrawReady,
    HudNotice_DrawFight,
    HudNotice_DrawKo,
    HudNotice_DrawBandA,
    HudNotice_DrawBandB,
    HudNotice_DrawSpin,
    HudNotice_DrawTrail,
    HudNotice_DrawBanner,
    HudNotice_DrawNode,
    HudPrompt_UpdateRoot,
    HudPrompt_UpdateButton,
    HudPrompt_DrawButton,
    HudPrompt_UpdateCue,
    HudPrompt_DrawCue,
    HudPrompt_UpdateCommand,
    HudPrompt_DrawCommand,
};

void Call(u32 id, HudNode *node) {
    // An id outside the registry is no callback.
    if (id < kHudCbCount && kCallbacks[id]) kCallbacks[id](node);
}

// Bits 0 to 4 of show stand for gauges, timer, notice, combo and prompt. Just the low bit of on
// counts, so 2 switches off like 0. Example: show 0x1F with bit 1 and on 0 becomes 0x1D.
void SetShowBit(int bit, int on) {
    if (!gHud) return;
    H()->show = (H()->show & ~(1u << bit)) | static_cast<u32>(on & 1) << bit;
}
bool ShowBit(int bit) { return gHud && (H()->show >> bit & 1); }

// Element E: update, its place marker, draw, the closing marker.
void Element(GAddr root, int place) {
    // The team, gauge, prompt and combo trees are shared by both sides, so the caller selects a
    // side first, and update and draw run back to back before the other side is selected.
    HudNode_Update(Root(root));
    Port_GsMarker(static_cast<int>(kGsMarkerHudPlace) + place);
    HudNode_Draw(Root(root), 0);
    Port_GsMarker(kGsMarkerHudPlace);
}

// These numbers are added to kGsMarkerHudPlace. Zero is left free because the bare base value is
// the closing marker. The list runs from 1 to 11 without gaps, so inserting a name renumbers those
// after it up to kPlaceCaption.
enum Place : int {
    kPlaceGauge1 = 1, kPlaceGauge2, kPlaceTeam1, kPlaceTeam2, kPlaceClock, kPlacePrompt1, kPlacePrompt2,
    kPlaceCombo1, kPlaceCombo2, kPlaceNotice, kPlaceCaption, kPlaceSparring = 27,
};

// ---- the HUD file ----

// The header word that holds each resource's byte offset.
constexpr int kResWord[5] = {1, 4, 5, 2, 3};  // header word of res [i]
// Entries the built elements name (highest texture or palette index + 1): gauges and clock in
// res [0], combo counters in res [2].
constexpr u32 kResEntries[5] = {23, 0, 8, 0, 0};

// On failure v keeps its old value, so callers start it at 0. The bytes are copied with memcpy,
// which needs no alignment of the file address.
bool FileWord(GAddr file, u32 size, u32 at, u32 *v) {
    if (at + 4 > size) return false;
    std::memcpy(v, Port_Ptr<u8>(file + at), 4);
    return true;
}
}  // namespace

// Returns 1 for a usable file and 0 for a refused one. The first pass tests each resource by
// itself, the second compares them in pairs. The first pass ends at its first failure, and the
// second pass then does not run.
int Hud_CheckFile(GAddr file, u32 size, const char **why) {
    const char *w = nullptr;
    if (!file || size < 24) w = "the header is cut short";
    for (int i = 0; !w && i < 5; i++) {
        u32 ofs = 0;
        FileWord(file, size, 4 * kResWord[i], &ofs);
        // The low two bits of an offset word are not part of the address. Hud_Init masks them the
        // same way, and the two have to agree, or another place would be bound than the one tested
        // here.
        ofs &= ~3u;
        // The order of the tests below matters: r is read only after the first one has shown that
        // a whole HudRes lies between the offset and the end of the file. The products are taken
        // in 64 bits so that a large entOfs cannot wrap to a small one.
        const HudRes *r = Port_Ptr<HudRes>(file + ofs);
        // A resource lies inside the file, its entry table after its header, and every block an
        // entry names inside the file too.
        if (ofs >= size || size - ofs < sizeof(HudRes)) w = "a resource offset leaves the file";
        else if (r->count && 4ull * r->entOfs < sizeof(HudRes)) w = "an entry table overlaps its header";
        else if (!TexFile_Fits(file + ofs, size - ofs)) w = "an entry table or data block leaves the file";
        else if (r->count < kResEntries[i]) w = "a resource lacks a texture its sprites name";
    }
    // Binding writes addresses into each resource's header and entries: two resources whose
    // headers or entry tables share bytes would rewrite each other after this check.
    struct Span {
        // A half-open byte range counted from the start of the file. It is 64 bits wide so that
        // the sums of 32-bit file words cannot wrap.
        u64 at, end;
    };
    // For each resource, slot 0 is its header and slot 1 its entry table. With no entries the
    // table's range is empty and cannot collide with anything.
    Span span[5][2] = {};
    u32 ofs[5] = {};
    for (int i = 0; !w && i < 5; i++) {
        FileWord(file, size, 4 * kResWord[i], &ofs[i]);
        ofs[i] &= ~3u;
        const HudRes *r = Port_Ptr<HudRes>(file + ofs[i]);
        span[i][0] = {ofs[i], ofs[i] + u64{sizeof(HudRes)}};
        // entOfs counts words and an entry takes 64 bytes. Example: a resource at 0x100 with
        // entOfs 16 and two entries has its table from 0x140 up to 0x1C0.
        span[i][1] = {ofs[i] + 4ull * r->entOfs, ofs[i] + 4ull * r->entOfs + 64ull * r->count};
    }
    for (int i = 0; !w && i < 5; i++)
        for (int j = i + 1; !w && j < 5; j++) {
            if (ofs[i] == ofs[j]) continue;  // one resource named twice binds the same way twice
            // The ranges are half-open, so tables that merely touch pass: one ending at 0x140 and
            // one starting at 0x140 do not overlap. The two tests of a range against its own end
            // leave out empty ranges.
            for (const Span &a : span[i])
                for (const Span &b : span[j])
                    if (a.at < a.end && b.at < b.end && a.at < b.end && b.at < a.end) w = "two resources overlap";
        }
    // On success the caller's pointer becomes null, so it need not be cleared beforehand. Callers
    // that do not want the reason may pass null.
    if (why) *why = w;
    return w ? 0 : 1;
}

// ---- lifecycle ----

void Hud_Init() {
    // Cleared before anything can fail, so each early return below leaves "no HUD", the state the
    // other entry points test for.
    gHud = 0;
    // The HUD file's address is the third word of the table at unk20. Without the common resources
    // the address is 0, and Hud_CheckFile then refuses it as cut short.
    const GAddr file = gCommonRes ? reinterpret_cast<const u32 *>(gCommonRes->unk20)[2] : 0;
    const char *why = nullptr;
    // Differs from the console, which trusts the file: a damaged one means no HUD this battle.
    if (!Hud_CheckFile(file, file ? Heap_BytesFrom(file) : 0, &why)) {
        Port_Log(LogArea::Hud, LogLevel::Warn, LogStream::Err, "qor: hud: the HUD file at %08x is refused: %s\n", file,
                 why);
        return;
    }
    // Hud_Alloc returns zeroed memory, so at this point the show bits are off and replayMode is 0.
    gHud = Hud_Alloc(sizeof(Hud));
    if (!gHud) return;
    Hud *h = H();
    // All offsets are read first: binding writes into the file, possibly over its header.
    u32 ofs[5] = {};
    for (int i = 0; i < 5; i++) FileWord(file, 24, 4 * kResWord[i], &ofs[i]);
    // These are res indexes, not header words. Through kResWord they bind header words 1, 2, 4, 5
    // and 3, in that order.
    const int bind[5] = {0, 3, 1, 2, 4};
    for (int k = 0; k < 5; k++) {
        const int i = bind[k];
        const GAddr r = file + (ofs[i] & ~3u);
        // The slot h->res[i] is filled here, and the Init calls below read those slots, so the
        // whole binding loop has to finish before the first of them.
        Res_RelocateOffsets(&h->res[i], r, Port_Ptr<TexFile>(r));
    }
    // Gauges, clock and team display share res [0]; the four other elements have a resource each.
    // That sharing is why the upload marks live in the resource and not in an element.
    HudGauge_Init(&h->gauge, h->res[0]);
    HudTimer_Init(&h->timer, h->res[0]);
    HudTeam_Init(&h->team, h->res[0]);
    HudNotice_Init(&h->notice, h->res[1]);
    HudCombo_Init(&h->combo, h->res[2]);
    HudPrompt_Init(&h->prompt, h->res[3]);
    HudCaption_Init(&h->caption, h->res[4]);
}

// The elements are torn down first because their root addresses are stored in the record that is
// freed last. Clearing gHud makes a second call, or a call after a refused Hud_Init, do nothing.
void Hud_Term() {
    if (!gHud) return;
    HudGauge_TagTerm();
    HudGauge_Term();
    HudTimer_Term();
    HudTeam_Term();
    HudNotice_Term();
    HudCombo_Term();
    HudPrompt_Term();
    HudCaption_Term();
    Heap_Free(gHud);
    gHud = 0;
}

// Returns the elements to their starting state without freeing the record or binding the file
// again. The five show bits go off, so those elements stay out of the draw until a Hud_Show call.
// The caption and replayMode are left as they are.
void Hud_Reset() {
    if (!gHud) return;
    HudGauge_TagTerm();
    HudGauge_Reset();
    HudTeam_Reset();
    HudCombo_Reset();
    HudNotice_Reset();
    HudTimer_Reset();
    HudPrompt_Reset();
    H()->show &= ~0x1Fu;
}

// The five bits cover what the draw pass tests. The caption has no bit of its own; Hud_Draw
// decides about it from the battle mode and the replay mode.
void Hud_ShowAll(int on) {
    for (int b = 0; b < 5; b++) SetShowBit(b, on);
}
void Hud_ShowGauges(int on) { SetShowBit(0, on); }
void Hud_ShowTimer(int on) { SetShowBit(1, on); }
void Hud_ShowNotice(int on) { SetShowBit(2, on); }
void Hud_ShowCombo(int on) { SetShowBit(3, on); }
void Hud_ShowPrompt(int on) { SetShowBit(4, on); }

// The five elements get the same duration so that they leave together. Notices and the caption
// take no part. An element added here needs its counterpart in Hud_SlideIn, or it would not come
// back.
void Hud_SlideOut(f32 seconds) {
    HudGauge_SlideOut(seconds);
    HudTeam_SlideOut(seconds);
    HudTimer_SlideOut(seconds);
    HudPrompt_SlideOut(seconds);
    HudCombo_SlideOut(seconds);
}
void Hud_SlideIn(f32 seconds) {
    HudGauge_SlideIn(seconds);
    HudTeam_SlideIn(seconds);
    HudTimer_SlideIn(seconds);
    HudPrompt_SlideIn(seconds);
    HudCombo_SlideIn(seconds);
}

// During a replay, 0 draws just the caption, 1 draws the HUD and 2 draws neither, while the
// elements are still updated. Any other value skips both update and draw. Hud_Draw reads it only
// in a replay, and battle mode 7 goes before it.
void Hud_SetReplayMode(int mode) {
    if (gHud) H()->replayMode = mode;
}

// A set mark means that the texture has already been uploaded. Hud_Draw clears the marks at its
// end, so that the next frame uploads what it uses once more.
void Hud_ClearTexMarks() {
    if (!gHud) return;
    for (GAddr r : H()->res) HudRes_ClearMarks(r ? Port_Ptr<HudRes>(r) : nullptr);
}

// The feed asks this to hold combo counters, commands and team data while the battle is paused.
// Health, ki and the other gauge values are still passed on.
int Hud_Frozen() { return (gBattleWork.flags & kBwPaused) ? 1 : 0; }

int Hud_Preview() {
    // The registry's cached lookup, not a plain environment read every frame.
    return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::HudPreviewCapture);
}

// ---- the feed ----

namespace {
// Here s is the HUD side and f the fighter that feeds it; the two differ in a tag battle. When n
// is 1 the hit counter is refreshed, with a nonzero clash count taking the place of the combo's
// hits.
void FeedCombo(int s, int f) {
    const int n = BtlSide_IsComboHitNew(f);
    if (n == 1) {
        const int c = BtlCtrl_GetClashCount(f);
        HudCombo_SetHits(s, static_cast<u32>(c ? c : BtlSide_GetComboHits(f)));
    }
    if (BtlCtrl_GetOppUnkD50(f)) {
        const int d = BtlSide_GetComboDamage(f);
        if (d >= 0) HudCombo_SetDamage(s, d, n);
        // The bar that shakes belongs to the other side, since s ^ 1 turns 0 into 1 and 1 into 0.
        // The shake grows with the damage: 4680 falls in the middle step and gives 10 and 2, while
        // 9999 or more gives 15 and 3.
        if (d >= 9999) HudGauge_ShakeHp(s ^ 1, 15, 3);
        else if (d >= 1000) HudGauge_ShakeHp(s ^ 1, 10, 2);
        else HudGauge_ShakeHp(s ^ 1, 5, 2);
    }
    // This comes last so that it overrides what was set above in the same frame. Zero hits and
    // damage -1 are the values for "nothing to show".
    if (!BtlSide_IsComboShown(f)) {
        HudCombo_SetHits(s, 0);
        HudCombo_SetDamage(s, -1, n);
    }
}

// The first case that applies wins: the change prompt, then the clash square, then the two plain
// flag tests. With none of them the button is cleared, so a prompt lasts only while its condition
// holds.
void FeedPrompt(int s, int f) {
    s32 icon = 0, kind = 0, pad = 0;
    if (BtlCtrl_GetChangePrompt(f, &icon, &kind, &pad)) {
        // Kinds 0 and 1 share the first block of four buttons, kind 2 uses the second and kind 3
        // the third. Example: kind 2 with icon 6 gives button 4 * 1 + 2 = 6, and 6 / 4 = 1 as the
        // last argument.
        static constexpr int kK[4] = {0, 0, 1, 2};
        // The tables cover kinds 0..3 and icons 0..15; other values read their low bits.
        HudPrompt_SetButton(s, 4 * kK[kind & 3] + (icon & 15) % 4, icon / 4);
    } else if (Port_ClashSquare() && (!Port_NetActive() || Port_NetMe() == s) &&
               (BtlCtrl_TestFlagE6Pad1(f) || BtlCtrl_TestFlagE6Pad(f, &pad))) {
        // In a net session this case applies only to the side Port_NetMe names. The other side
        // falls through to the same flag tests below and gets button 12.
        HudPrompt_SetButton(s, 1, 0);
    } else if (BtlCtrl_TestFlagE6Pad1(f)) {
        HudPrompt_SetButton(s, 12, 1);
    } else if (BtlCtrl_TestFlagE6Pad(f, &pad)) {
        HudPrompt_SetButton(s, 12, pad);
    } else {
        HudPrompt_ClearButton(s);
    }
}

// An accepted command goes before a technique prompt, and that before a switch prompt. When none
// is up the list is cleared, except during a pause, when the last command stays in place.
void FeedCommand(int s, int f) {
    s32 icons[8] = {}, kinds[8] = {}, t = 0, idx = 0, n = 0, w = 0, pad = 0;
    if (BtlCtrl_IsFlag9ERaised(f)) {
        HudPrompt_AcceptCommand(s);
    } else if (BtlCtrl_GetTechPromptPad1(f, &icons[0], &t, &idx)) {
        int name;
        // Type 3 ignores the icon from the prompt and uses a fixed pair. Other types shift the
        // icon by 71, and type 1 carries no name. Example: t 2, icon 3 and idx 9 give icon 74,
        // kind 2 and name 9.
        if (t == 3) {
            icons[0] = 5;
            kinds[0] = 3;
            name = -1;
        } else {
            kinds[0] = t;
            icons[0] += 71;
            name = t == 1 ? -1 : idx;
        }
        HudPrompt_SetCommand(s, 1, icons, kinds, name);
    } else if (BtlCtrl_GetSwitchPrompt(f, icons, &n, &w, &pad, &idx)) {
        // At most four icons fit the list's seven places.
        if (n > 4) n = 4;
        // Spreads the icons to the even places to make room for separators. It runs from the back
        // so that no icon is overwritten before it has been moved: for a, b, c it writes c to
        // place 4, then b to place 2, and a stays at 0.
        for (int i = n - 1; i >= 0; i--) icons[2 * i] = icons[i];
        // n icons need n - 1 separators, 2n - 1 places in all. Four icons give seven, which fits
        // the arrays of eight. The odd places get icon 32 as the separator.
        for (int i = 0; i < 2 * n - 1; i++) {
            if (i & 1) {
                icons[i] = 32;
                kinds[i] = 2;
            } else if (icons[i] >= 16 && icons[i] <= 19) {
                // Icons 16 to 19 come in sets of four, and w picks the set: icon 17 with w 2
                // becomes 25.
                icons[i] += 4 * w;
                kinds[i] = 2;
            } else if (icons[i] > 15) {
                kinds[i] = 2;
            } else {
                // Icons up to 15 take their kind from the pad value in reverse, so 0 gives 3 and 3
                // gives 0. The mask keeps the index inside the table.
                static constexpr int kP[4] = {3, 2, 1, 0};
                kinds[i] = kP[pad & 3];
            }
        }
        HudPrompt_SetCommand(s, 2 * n - 1, icons, kinds, -1);
    } else if (!Hud_Frozen()) {
        HudPrompt_ClearCommand(s);
    }
}

// Passes one fighter's state to one HUD side through the elements' setters and draws nothing
// itself. What is not guarded by Hud_Frozen goes out during a pause too.
void FeedSide(int s, int f, bool preview) {
    HudGauge_SetHp(s, BtlSide_GetHp(f));
    HudGauge_SetKi(s, BtlSide_GetKi(f));
    HudGauge_SetKiReserve(s, BtlSide_TestFlagBE(f) ? BtlSide_GetParamUnk2C(f) : 0);

    const int m0 = BtlCtrl_GetStatMod0(f), m3 = BtlCtrl_GetStatMod3(f), m1 = BtlCtrl_GetStatMod1(f),
              m2 = BtlCtrl_GetStatMod2(f);
    // The bits follow the order of the icons, not of the numbers: m0, m3, m1, m2. shown holds
    // nonzero modifiers and up the positive ones. Example: m0 = 1, m3 = -1 and the others 0 give
    // shown 3 and up 1.
    u32 shown = (m0 != 0) | (m3 != 0) << 1 | (m1 != 0) << 2 | (m2 != 0) << 3;
    u32 up = (m0 > 0) | (m3 > 0) << 1 | (m1 > 0) << 2 | (m2 > 0) << 3;
    // The preview replaces the fighter's modifiers with fixed sets so that both directions are
    // visible: four icons with three up on side 0, three icons with two up on side 1.
    if (preview) {
        shown = s == 0 ? 15 : 7;
        up = s == 0 ? 7 : 3;
    }
    HudGauge_SetStatIcons(s, shown, up);

    HudGauge_SetBlast(s, BtlSide_GetBlast(f));
    HudGauge_SetMaxPower(s, BtlSide_GetMaxPower(f));
    HudGauge_SetFighter(s, BtlCtrl_GetObj(f));

    // In preview the combo feed is skipped, because it would clear the fixed counters that
    // Hud_PreUpdate sets once.
    if (!preview && !Hud_Frozen()) FeedCombo(s, f);

    const int t = BtlCtrl_GetFlagDEtoE2(f);
    if (t >= 0) HudCombo_SetText(s, t);
    // These tests do not exclude each other. With several flags up in one frame each message is
    // sent, in the order 1, 0, 2, 3, 4.
    if (BtlCtrl_IsFlag6Raised(f)) {
        HudCombo_SetMessage(s, 1);
        HudGauge_ShakeKi(s, 8, 2);
    }
    if (BtlCtrl_TestFlag71(f)) HudCombo_SetMessage(s, 0);
    if (BtlCtrl_IsFlag5RaisedInFight(f)) HudCombo_SetMessage(s, 2);
    if (BtlCtrl_TestFlagE3(f)) HudCombo_SetMessage(s, 3);
    if (BtlCtrl_IsFlag9CRaised(f)) HudCombo_SetMessage(s, 4);

    FeedPrompt(s, f);
    FeedCommand(s, f);

    if (!Hud_Frozen()) {
        if (BtlCtrl_TestFlagE4(f)) HudTeam_StartFlipNext(s);
        if (BtlCtrl_TestFlagE5(f)) HudTeam_StartFlipPrev(s);
        const int a = BtlSide_CountAlive(f);
        // One living fighter is in play and not in reserve, so three alive give two. The test
        // keeps a side with nobody left at 0 instead of -1.
        HudTeam_SetReserveCount(s, a - (a > 0 ? 1 : 0));
        HudTeam_SetSwitchGauge(s, BtlSide_GetSwitchGauge(f));
        HudTeam_SetTargetHp(s, BtlSide_GetSwitchTargetHp(f));
        HudTeam_SetTargetHpMax(s, BtlSide_GetSwitchTargetHpMax(f));
        HudTeam_SetTarget(s, BtlSide_GetSwitchTarget(f));
        const int w = BtlCtrl_IsSwitching(f);
        HudGauge_SetSwitching(s, w);
        HudTeam_SetSwitching(s, w);
    }
}
}  // namespace

// Fills the elements with the frame's values. It has to run before Hud_Draw, which updates and
// draws the nodes from what was set here.
void Hud_PreUpdate() {
    if (!gHud) return;
    const bool preview = Hud_Preview();
    if (Battle_GetMode() == 3) HudTimer_SetCount(BtlCtrl_GetWork5A8Count());
    else HudTimer_SetTime(BtlSeq_GetTimeLeft());
    // Set anew each frame. During a replay the draw pass takes the mark away again when the gauges
    // are switched off.
    HudNotice_ShowReplayMark(BtlGame_IsReplay() && H()->replayMode == 1 ? 1 : 0);
    const bool tag = TagBattle_Active() && !Battle_IsSplitScreen();
    for (int s = 0; s < 2; s++) {
        int f = s;
        // On a shared screen in a tag battle, side 0 follows the viewed actor and side 1 that
        // actor's target. If the view is on actor 2 and its target is 3, the calls are FeedSide(0,
        // 2) and FeedSide(1, 3).
        if (tag) f = s == 0 ? TagBattle_ViewActor() : TagBattle_Target(TagBattle_ViewActor());
        FeedSide(s, f, preview);
    }
    if (BtlCtrl_TestProgressFrameBit()) HudNotice_Show(8);
    // The flag is set only here, after the gHud test, so a run whose first battle has no HUD still
    // gets its preview counters later.
    if (preview && !sPreviewFed) {
        sPreviewFed = true;
        HudCombo_SetHits(0, 12);
        HudCombo_SetDamage(0, 4680, 0);
        HudCombo_SetHits(1, 8);
        HudCombo_SetDamage(1, 2340, 0);
    }
}

// ---- the draw ----

namespace {
void UpdateOnly(GAddr root) { HudNode_Update(Root(root)); }

// The replay modes 0 and 2 update what the ordinary draw would show, without drawing it.
void ReplayUpdates() {
    // Keeps the side order and show bits of DrawOrdinary, so the elements' state moves on as if
    // they were drawn. A change to the element list there is needed here as well. Callers have
    // already tested gHud.
    Hud *h = H();
    if (ShowBit(0)) {
        HudTeam_SelectSide(0);
        UpdateOnly(h->team);
        HudTeam_SelectSide(1);
        UpdateOnly(h->team);
        for (int side = 0; side < 2; side++) {
            HudGfx_ClearAlpha();
            HudGauge_SelectSide(side);
            UpdateOnly(h->gauge);
        }
    } else {
        HudNotice_ShowReplayMark(0);
    }
    if (ShowBit(1)) UpdateOnly(h->timer);
    if (ShowBit(4)) {
        HudPrompt_SelectSide(0);
        UpdateOnly(h->prompt);
        // Without a split screen only side 0 has a prompt on screen, so side 1 is not updated
        // either.
        if (Battle_IsSplitScreen()) {
            HudPrompt_SelectSide(1);
            UpdateOnly(h->prompt);
        }
    }
    if (ShowBit(3)) {
        HudCombo_SelectSide(0);
        UpdateOnly(h->combo);
        HudCombo_SelectSide(1);
        UpdateOnly(h->combo);
    }
    if (ShowBit(2)) UpdateOnly(h->notice);
}

// Replay mode 1 passes false, which skips the tests of battle mode and tag battle. With true, a
// tag battle leaves out team display, gauges and clock, and battle mode 1 leaves out just the team
// display. Prompts, combos and notices depend on their show bits alone.
void DrawOrdinary(bool conditions) {
    Hud *h = H();
    const bool tag = conditions && TagBattle_Active();
    if ((!conditions || Battle_GetMode() != 1) && !tag && ShowBit(0)) {
        HudTeam_SelectSide(0);
        Element(h->team, kPlaceTeam1);
        HudTeam_SelectSide(1);
        Element(h->team, kPlaceTeam2);
    }
    if (!tag && ShowBit(0)) {
        // Alpha is cleared before each side, so that what the first gauge left in the alpha
        // channel does not affect the masks of the second.
        HudGfx_ClearAlpha();
        HudGauge_SelectSide(0);
        Element(h->gauge, kPlaceGauge1);
        HudGfx_ClearAlpha();
        HudGauge_SelectSide(1);
        Element(h->gauge, kPlaceGauge2);
    } else if (!conditions && !ShowBit(0)) {
        HudNotice_ShowReplayMark(0);
    }
    if (!tag && ShowBit(1)) Element(h->timer, kPlaceClock);
    if (ShowBit(4)) {
        HudPrompt_SelectSide(0);
        Element(h->prompt, kPlacePrompt1);
        if (Battle_IsSplitScreen()) {
            HudPrompt_SelectSide(1);
            Element(h->prompt, kPlacePrompt2);
        }
        // The names are drawn outside the node tree, once, after the prompt of each visible side.
        // HudCombo_DrawText below does the same for the combos.
        HudPrompt_DrawNames();
    }
    if (ShowBit(3)) {
        HudCombo_SelectSide(0);
        Element(h->combo, kPlaceCombo1);
        HudCombo_SelectSide(1);
        Element(h->combo, kPlaceCombo2);
        HudCombo_DrawText();
    }
    // Later elements cover earlier ones, as the HUD's depth test passes everywhere. Drawn last,
    // the notices lie over the rest.
    if (ShowBit(2)) Element(h->notice, kPlaceNotice);
}

// Runs with or without a HUD. The marks are cleared after the last drawing of the frame; earlier,
// a texture still to be drawn would be uploaded a second time.
void Tail() {
    Port_GsMarker(static_cast<int>(kGsMarkerHudPlace) + kPlaceSparring);
    PortMko_SparSign();
    Port_GsMarker(kGsMarkerHudPlace);
    TagBattle_DrawRoster();
    Hud_ClearTexMarks();
}
}  // namespace

// The matrix stack and the GS registers are set first, because nodes multiply onto the current
// matrix and sprites rely on the registers of HudGfx_SetEnv. Battle mode 7 shows the caption
// alone, a replay goes by replayMode, and any other battle takes the ordinary draw.
void Hud_Draw() {
    Vu0Cur_ResetStack();
    Vu0Cur_LoadIdentity();
    HudGfx_SetEnv();
    Port_GsMarker(18);
    if (gHud) {
        Hud *h = H();
        if (Battle_GetMode() == 7) {
            Element(h->caption, kPlaceCaption);
        } else if (BtlGame_IsReplay()) {
            switch (h->replayMode) {
            case 0:
                ReplayUpdates();
                Element(h->caption, kPlaceCaption);
                break;
            case 1:
                DrawOrdinary(false);
                UpdateOnly(h->caption);
                break;
            case 2:
                ReplayUpdates();
                UpdateOnly(h->caption);
                break;
            default:
                break;
            }
        } else {
            DrawOrdinary(true);
        }
    }
    Tail();
}

// ---- nodes ----

void HudNode_Update(HudNode *node) {
    if (!node) return;
    // A node is updated before its children, so they see what it set in the same frame. The hidden
    // flag is not tested here: a hidden node still updates and can show itself again.
    Call(node->update, node);
    for (u32 i = 0; i < node->childCount; i++) HudNode_Update(HudNode_Child(node, i));
}

namespace {
// Markers around the root nodes of the elements, in the order they are tested.
void MarkBefore(GAddr n) {
    // Nodes are recognised by address, so only element roots send markers and their children pass
    // silently. The timer matches twice and sends 18, then 116.
    const Hud *h = H();
    if (!h) return;
    if (n == h->timer) Port_GsMarker(18);
    if (n == h->notice) Port_GsMarker(24);
    if (n == h->caption) Port_GsMarker(20);
    if (n == h->gauge) Port_GsMarker(114);
    if (n == h->timer) Port_GsMarker(116);
    if (n == h->combo) Port_GsMarker(118);
    if (n == h->prompt) Port_GsMarker(120);
    if (n == h->team) Port_GsMarker(122);
}
void MarkAfter(GAddr n) {
    const Hud *h = H();
    if (!h) return;
    // After the notices the marker goes back to 18. The caption has no closing marker in this
    // list.
    if (n == h->notice) Port_GsMarker(18);
    if (n == h->gauge) Port_GsMarker(115);
    if (n == h->timer) Port_GsMarker(117);
    if (n == h->combo) Port_GsMarker(119);
    if (n == h->prompt) Port_GsMarker(121);
    if (n == h->team) Port_GsMarker(123);
}
}  // namespace

void HudNode_Draw(HudNode *node, int mirror) {
    // A hidden node takes its whole subtree with it, since the children are visited further down
    // in this same call.
    if (!node || (node->flags & kHudNodeHidden)) return;
    const GAddr self = Port_Addr(node);
    MarkBefore(self);
    Vu0Cur_Push();
    f32 tx = f32::fromInt(node->x + node->ofsX);
    // Shifts the prompt's root 160 pixels to the right on a shared tag-battle screen. The children
    // follow through the matrix, so their own positions stay unchanged.
    if (gHud && self == H()->prompt && TagBattle_Active() && !Battle_IsSplitScreen()) tx += F32(0x43200000);  // 160
    const Vec4 t{tx, f32::fromInt(node->y + node->ofsY), kZero, kOne};
    Mtx44 m, r;
    Mtx_StoreIdentity(&m);
    Mtx_Translate(&m, &m, &t);
    Vu0Cur_MulMtx(&m);
    Mtx_StoreIdentity(&r);
    Mtx_RotateZ(&r, &r, node->rot);
    Vu0Cur_MulMtx(&r);
    // Mirroring is passed down: once a node has it, its descendants are mirrored too, whatever
    // their own flags say.
    const int mir = (mirror || (node->flags & kHudNodeMirror)) ? 1 : 0;
    if (node->draw) {
        // The flip gets its own push and pop because the children receive mir and flip themselves.
        // Left on the stack, it would apply to them twice.
        Vu0Cur_Push();
        if (mir) {
            Mtx44 flip;
            Mtx_StoreIdentity(&flip);
            // With -1 as the scale and 511 as the shift, x becomes 511 - x: 0 goes to 511 and 100
            // to 411.
            flip.m[0][0] = kMinusOne;
            flip.m[3][0] = F32(0x43FF8000);  // 511.0
            Vu0Cur_MulMtxRev(&flip);
        }
        Call(node->draw, node);
        Vu0Cur_Pop();
    }
    // The children come after the node's own sprites and so lie on top of them. They are drawn
    // before the pop, which lets them inherit this node's position and rotation.
    for (u32 i = 0; i < node->childCount; i++) HudNode_Draw(HudNode_Child(node, i), mir);
    Vu0Cur_Pop();
    MarkAfter(self);
}

// Accepts null, unlike the setters below, which write to the node without a test.
void HudNode_Show(HudNode *node, int show) {
    if (node) node->flags = show ? node->flags & ~kHudNodeHidden : node->flags | kHudNodeHidden;
}
void HudNode_SetPos(HudNode *node, int x, int y) {
    node->x = x;
    node->y = y;
}
// The offset is added to the position at draw time, so a node can be moved for a while and put
// back with 0, 0 without its resting place being lost.
void HudNode_SetOfs(HudNode *node, int x, int y) {
    node->ofsX = x;
    node->ofsY = y;
}
void HudNode_SetRot(HudNode *node, f32 rot) { node->rot = rot; }
void HudNode_SetUnk8(HudNode *node, u32 a, u32 b) {
    node->unk8[0] = a;
    node->unk8[1] = b;
}

// The table holds addresses, not sprites, hence the two steps. A bad index or a node without
// sprites gives null, which the caller has to expect.
HudSprite *HudNode_Sprite(const HudNode *node, u32 i) {
    if (!node || i >= node->spriteCount || !node->sprites) return nullptr;
    return Port_Ptr<HudSprite>(Port_Ptr<GAddr>(node->sprites)[i]);
}
HudNode *HudNode_Child(const HudNode *node, u32 i) {
    if (!node || i >= node->childCount || !node->children) return nullptr;
    const GAddr c = Port_Ptr<GAddr>(node->children)[i];
    return c ? Port_Ptr<HudNode>(c) : nullptr;
}

// Returns 0 when the heap has no room. The zero fill matters to the builders: a count or table
// that was never set reads as none.
GAddr Hud_Alloc(u32 bytes) {
    const GAddr a = Heap_Alloc(static_cast<int>(bytes), 32, 0, kHeapAny);
    if (a) std::memset(Port_Ptr<u8>(a), 0, bytes);
    return a;
}

// spr and child are lists of indexes into the sprites and nodes arrays: spr {2, 5} links
// sprites[2] and sprites[5]. Only their addresses are stored, so both arrays have to outlive the
// node. A 0 result means that a table could not be allocated. Each count is set after its table is
// filled, so a zeroed node that failed half way shows no entries it lacks.
int HudNode_Build(HudNode *node, int x, int y, HudSprite *sprites, const u8 *spr, int ns, HudNode *nodes,
                  const u8 *child, int nc, u32 update, u32 draw) {
    node->x = x;
    node->y = y;
    node->update = update;
    node->draw = draw;
    if (ns > 0) {
        node->sprites = Hud_Alloc(4u * static_cast<u32>(ns));
        if (!node->sprites) return 0;
        for (int i = 0; i < ns; i++) Port_Ptr<GAddr>(node->sprites)[i] = Port_Addr(&sprites[spr[i]]);
        node->spriteCount = static_cast<u32>(ns);
    }
    if (nc > 0) {
        node->children = Hud_Alloc(4u * static_cast<u32>(nc));
        if (!node->children) return 0;
        for (int i = 0; i < nc; i++) Port_Ptr<GAddr>(node->children)[i] = Port_Addr(&nodes[child[i]]);
        node->childCount = static_cast<u32>(nc);
    }
    return 1;
}

// Frees the address tables that HudNode_Build made, not the nodes or sprites they point to. The
// fields keep their old values, so it is meant to run once, before the node array itself is
// released.
void HudNode_FreeAll(HudNode *nodes, int n) {
    for (int i = 0; nodes && i < n; i++) {
        Heap_Free(nodes[i].sprites);
        Heap_Free(nodes[i].children);
    }
}
