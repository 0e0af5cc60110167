// HUD prompts: each side's button prompt (a button that fades in, pulses, shows its pressed
// picture, or a stick that turns to and fro), its command row of up to four animated icons with
// the technique's name, and the script cue of the first player's pad.
#include <cstring>
#include <initializer_list>

#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_script.h"
#include "battle/hud/hud.h"
#include "battle/hud/hud_parts.h"
#include "maths/levels.h"
#include "menu/font/font_icon.h"
#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/gs_marker.h"
#include "sys/heap.h"
#include "sys/pad.h"

// Start-up data.
HudPromptIconDef gHudPromptIconDefs[kHudPromptIconDefs];
// Indexed by the first pad's status in HudPrompt_UpdateCue, which reads just tex, width and cell,
// as the cue's icon does not animate.
HudPromptIconDef gHudPromptCueDefs[kHudPromptCueDefs];

// Battle lifetime: made by HudPrompt_Init, freed by HudPrompt_Term.
GAddr gHudPrompt;

namespace {
// Six single sprites and four groups of four make 6 + 4 * 4 = 22. The nodes built here are 23 to
// 26, so the array needs 27 entries.
constexpr int kSprites = 22, kNodes = 27;
constexpr int kRoot = 23, kButton = 24, kCue = 25, kCommand = 26;
constexpr int kFrame = 0, kIcon = 1, kIcon2 = 2, kGlow = 3, kCueFrame = 4, kCueIcon = 5;
// Bases of four slots each: slot i of a row uses base + i. HudPrompt_DrawCommand needs each glow
// group to lie as far from its icons as the other does, 10 - 6 = 18 - 14.
constexpr int kRowIcon = 6, kRowGlow = 10, kGhostIcon = 14, kGhostGlow = 18;
// These are button kinds, not sprite indices. 13 lies outside the 0 to 12 that HudPrompt_SetButton
// can start, so it marks a side with no button.
constexpr int kStick = 12, kIdleKind = 13;
// Where the text engine's icons go in GS memory while the prompts draw them.
constexpr int kIconTbp = 10880, kIconCbp = 11408;

// 16.0: how far down the glow travels while the blink's curve falls from 1 to 0.
constexpr f32 kGlowDrop = F32(0x41800000);
// 224.0, and -256.0 below: the root's offset when fully slid out.
constexpr f32 kSlideOffY = F32(0x43600000);
constexpr f32 kSlideOffX = F32(0xC3800000);
constexpr f32 kFade = F32(0x3E8F5C28);      // 0.27999997
constexpr f32 kPulse = F32(0x3DCCCCCC);     // 0.099999994
constexpr f32 kBlink = F32(0x3FC00000);     // 1.5
constexpr f32 kStickStep = F32(0x3CF5C28F); // 0.029999999
constexpr f32 kNameFade = F32(0x3E999999);  // 0.29999998
constexpr f32 kBurst = F32(0x3F4CCCCC);     // 0.79999995
// Gain and bias stretch a blink of 0..1 to about -0.8..1.8, so the curve holds at both ends once
// clamped: it is over 1 while the blink is above about 0.69 and under 0 below about 0.31.
constexpr f32 kBlinkGain = F32(0x40266666); // 2.5999999
constexpr f32 kBlinkBias = F32(0x3F4CCCCC); // 0.79999995
constexpr f32 kPressedFrom = F32(0x3F666666); // 0.89999998
// A pulse of 0..1 becomes a scale of 1.2 to 1.6.
constexpr f32 kPulseGain = F32(0x3ECCCCCC); // 0.39999998
constexpr f32 kPulseBase = F32(0x3F999999); // 1.1999999
constexpr f32 kIconScale = F32(0x3FB851EB); // 1.4399999
constexpr f32 kGhostGrow = F32(0x3FC00000);  // 1.5: the ghost ends this much larger than the prompt

// The text engine's icon for button value v of group g, at 4 g + v.
constexpr s32 kGroupIcons[16] = {22, 21, 20, 23, 54, 55, 69, 70, 37, 43, 41, 39, 40, 44, 38, 42};

HudPrompt *P() { return gHudPrompt ? Port_Ptr<HudPrompt>(gHudPrompt) : nullptr; }
// S, N and Res follow P() without a test, so callers must have made sure that the prompts exist.
HudSprite *S(int i) { return Port_Ptr<HudSprite>(P()->spr) + i; }
HudNode *N(int i) { return Port_Ptr<HudNode>(P()->node) + i; }
const HudRes *Res() { return Port_Ptr<HudRes>(P()->res); }
const HudRes *IconRes() { return P()->iconRes ? Port_Ptr<HudRes>(P()->iconRes) : nullptr; }
bool SideOk(int side) { return P() && (side == 0 || side == 1); }

f32 Clamp01(f32 v) { return v < kZero ? kZero : v > kOne ? kOne : v; }
int Alpha(f32 a) { return (a * kColourFull).toInt(); }
void SetAlpha(HudSprite *s, int a) { HudSprite_SetColor(s, s->r, s->g, s->b, a); }
void Show(std::initializer_list<int> list, int on) {
    for (int i : list) HudSprite_Show(S(i), on);
}

// Bound to a prompt texture entry and centred.
void Bind(int i, int tex) {
    // The updates bind again each time before they move a sprite, so their offsets start from the
    // centred place and do not add up from frame to frame.
    HudSprite_InitTex(S(i), Res(), tex, 0);
    HudSprite_Center(S(i));
}

// Ramps advance only while the battle runs.
int Step(Ramp *r) { return Hud_Frozen() ? 0 : Ramp_Step(r); }

// A finished pulse starts back toward its other end.
void PingPong(Ramp *r) {
    if (!Step(r)) return;
    // The comparison is exact, so it relies on a finished ramp resting on its end value. Any other
    // value starts the upward half.
    if (r->value == kOne) Ramp_Start(r, kPulse, kOne, kZero);
    else Ramp_Start(r, kPulse, kZero, kOne);
}

// The blink's curve: above 0.89999998 the pressed picture shows.
f32 BlinkCurve(f32 blink) { return kBlinkGain * blink - kBlinkBias; }

// The text engine's definition `n`, copied out (the two records share their layout), or null for
// numbers its table lacks.
const HudPromptIconDef *FontDef(int n, HudPromptIconDef *out) {
    static_assert(sizeof(FontIconDef) == sizeof(HudPromptIconDef));
    if (!P()->iconDefs || n < 0 || n >= kFontIconDefCount) return nullptr;
    // The record is copied because the table holds another type. The result points into the
    // caller's own variable and is good only as long as that is.
    std::memcpy(out, Port_Ptr<FontIconDef>(P()->iconDefs) + n, sizeof *out);
    return out;
}

// The icon's definition: the prompts' table up to 32, the text engine's above; null for none.
const HudPromptIconDef *IconDef(int n, HudPromptIconDef *out) {
    if (n < 0) return nullptr;
    // A number past the prompts' table is used unshifted in the text engine's table, whose first
    // kHudPromptIconDefs entries therefore cannot be reached this way.
    if (n < kHudPromptIconDefs) return &gHudPromptIconDefs[n];
    return FontDef(n, out);
}

void ClearIcon(HudPromptIcon *icon) { *icon = HudPromptIcon{}; }

// The value is cleared as well as the motion, because drawing and Port_HudPromptVisible take a
// value above 0 as still on screen.
void StopRamp(Ramp *r) {
    *r = Ramp{};
    Ramp_Stop(r);
}

void FadeNameOut(int side) {
    HudPrompt *p = P();
    // With something visible the index must stay until the fade ends, when HudPrompt_DrawNames
    // drops it. With nothing visible there is no fade to wait for, so it goes now.
    if (p->nameFade[side].value > kZero) Ramp_Start(&p->nameFade[side], kNameFade, kOne, kZero);
    else p->nameIdx[side] = -1;
}

void FreePrompt(HudPrompt *p) {
    if (!p) return;
    // The nodes are released before the array that holds them. HudPrompt_Init also comes here
    // after a failed allocation, when either array may be missing.
    if (p->node) HudNode_FreeAll(Port_Ptr<HudNode>(p->node), kNodes);
    Heap_Free(p->spr);
    Heap_Free(p->node);
    Heap_Free(Port_Addr(p));
}

// Needs gHudPrompt already set, since S and N go through it. The chain stops at the first node
// that fails, and HudPrompt_Init then frees the whole block.
bool BuildNodes() {
    static constexpr u8 kRootChildren[3] = {kButton, kCue, kCommand};
    static constexpr u8 kButtonSprites[4] = {0, 1, 2, 3};
    static constexpr u8 kCueSprites[2] = {4, 5};
    // The ghosts, sprites 14 to 21, are not in the node's list; HudPrompt_DrawCommand draws them
    // itself.
    static constexpr u8 kCommandSprites[8] = {6, 7, 8, 9, 10, 11, 12, 13};
    HudSprite *s = S(0);
    HudNode *n = N(0);
    return HudNode_Build(N(kRoot), 0, 0, s, nullptr, 0, n, kRootChildren, 3, kHudCbPromptUpdateRoot, kHudCbNone) &&
           HudNode_Build(N(kButton), 64, 384, s, kButtonSprites, 4, n, nullptr, 0, kHudCbPromptUpdateButton,
                         kHudCbPromptDrawButton) &&
           HudNode_Build(N(kCue), 256, 384, s, kCueSprites, 2, n, nullptr, 0, kHudCbPromptUpdateCue,
                         kHudCbPromptDrawCue) &&
           HudNode_Build(N(kCommand), 60, 400, s, kCommandSprites, 8, n, nullptr, 0, kHudCbPromptUpdateCommand,
                         kHudCbPromptDrawCommand);
}

// The button's fade in, pulse and (except for the stick) blink.
void StartButton(int side, bool blink) {
    HudPrompt *p = P();
    Ramp_Start(&p->btnRamp[side], kFade, kZero, kOne);
    Ramp_Start(&p->btnPulse[side], kPulse, kOne, kZero);
    if (blink) Ramp_Start(&p->btnBlink[side], kBlink, kOne, kZero);
}

// The text engine's icon of the side's button in its group. Differs from the console, which reads
// past its 16-entry table for a group outside 0..3: there is no icon then.
void PickIcon(int side) {
    HudPrompt *p = P();
    // Group 1 with value 2 reads entry 4 * 1 + 2 = 6, icon 69. Without a definition the icon
    // becomes -1, for which HudPrompt_UpdateButton hides the sprite.
    const int g = p->btnGroup[side], v = p->btn.value[side];
    HudPromptIconDef d;
    const HudPromptIconDef *def =
        g >= 0 && g < 4 && v >= 0 && v < 4 ? FontDef(kGroupIcons[4 * g + v], &d) : nullptr;
    p->btn.icon[side].icon = def ? def->tex : -1;
}

void ShowStickPicture(int side) { Bind(kIcon, P()->btn.value[side]); }
}  // namespace

// ---- lifecycle ----

void HudPrompt_Init(GAddr *root, GAddr res) {
    *root = 0;
    const GAddr pa = Hud_Alloc(sizeof(HudPrompt));
    if (!pa) return;
    HudPrompt *p = Port_Ptr<HudPrompt>(pa);
    p->res = res;
    p->iconRes = FontIcon_GetRes();
    p->iconDefs = Port_Addr(FontIcon_GetDefs());
    p->spr = Hud_Alloc(kSprites * sizeof(HudSprite));
    p->node = Hud_Alloc(kNodes * sizeof(HudNode));
    const GAddr prev = gHudPrompt;
    // Set before the block is complete because Bind, S and N reach it through the global. The
    // previous address is put back if a later step fails.
    gHudPrompt = pa;
    bool ok = p->spr && p->node;
    if (ok) {
        // Idle has to be written as -1: a command state of 0 would start a row and make
        // HudPrompt_SetButton refuse its requests.
        for (int s = 0; s < 2; s++) p->btnState[s] = p->cmd.state[s] = -1;
        p->cueState = -1;
        Bind(kFrame, 0);
        Bind(kCueFrame, 8);
        for (int i : {kIcon, kIcon2, kCueIcon}) Bind(i, 1);
        Bind(kGlow, 7);
        // The row's icons and glows get a starting colour and rectangle. The ghosts need none, as
        // each is overwritten with a whole row sprite before it is shown.
        for (int i = kRowIcon; i < kGhostIcon; i++) {
            HudSprite_SetColor(S(i), 255, 255, 255, 128);
            HudSprite_SetRect(S(i), 0, 32, 0, 32);
        }
        for (int i = 0; i < kSprites; i++) HudSprite_Show(S(i), 0);
        ok = BuildNodes();
    }
    // Without memory the prompts are left out.
    if (!ok) {
        FreePrompt(p);
        gHudPrompt = prev;
        return;
    }
    *root = Port_Addr(N(kRoot));
}

void HudPrompt_Term() {
    FreePrompt(P());
    // With the global cleared, the entry points that test P() turn into no-ops until the next
    // HudPrompt_Init.
    gHudPrompt = 0;
}

// Returns both sides and the cue to idle without freeing anything. The selected side, the button
// groups and the cue's dimming are kept.
void HudPrompt_Reset() {
    HudPrompt *p = P();
    if (!p) return;
    for (int s = 0; s < 2; s++) {
        p->btnState[s] = -1;
        // Stopped at 0: a name that was fading when the round ended is not visible any more.
        for (Ramp *r : {&p->btnPulse[s], &p->btnRamp[s], &p->btnBlink[s], &p->cmdRamp[s], &p->cmdBlink[s],
                        &p->nameFade[s]})
            StopRamp(r);
        p->btn.value[s] = p->btn.flip[s] = p->btn.kind[s] = p->row.count[s] = p->cmd.on[s] = 0;
        p->cmd.state[s] = p->nameIdx[s] = -1;
        p->namePos[s] = {-1, -1};
        ClearIcon(&p->btn.icon[s]);
        for (HudPromptIcon &icon : p->row.icon[s]) ClearIcon(&icon);
    }
    p->cueState = -1;
    StopRamp(&p->cueRamp);
    StopRamp(&p->cuePulse);
    StopRamp(&p->slide);
}

// The updates and draws work on the selected side, and both sides share one set of sprites. A side
// therefore has to be updated and drawn before the other one is updated.
void HudPrompt_SelectSide(int side) {
    HudPrompt *p = P();
    if (!p || (side != 0 && side != 1)) return;
    p->side = side;
    const int swap = Port_HudSwap();
    Port_GsMarker(side == swap ? 16 : 17);
    HudNode *b = N(kButton);
    // The side that is not on its swap position gets the mirror: side 1 when the swap is 0, side 0
    // when it is 1.
    b->flags = side != swap ? b->flags | kHudNodeMirror : b->flags & ~kHudNodeMirror;
}

void HudPrompt_SlideOut(f32 seconds) {
    // The ramp runs from fully in to fully out, whatever the slide's present value;
    // HudPrompt_UpdateRoot turns it into an offset.
    if (P()) Ramp_Start(&P()->slide, seconds, kZero, kOne);
}
void HudPrompt_SlideIn(f32 seconds) {
    if (P()) Ramp_Start(&P()->slide, seconds, kOne, kZero);
}

// ---- requests ----

void HudPrompt_SetButton(int side, int button, int group) {
    if (!SideOk(side)) return;
    HudPrompt *p = P();
    // Stored ahead of the early returns, so a button already on screen changes its icon with the
    // group: PickIcon reads the group again on each update.
    p->btnGroup[side] = group;
    const int st = p->btnState[side];
    // A command row that is running or fading has priority, and the button request is dropped, not
    // queued.
    if (p->cmd.state[side] >= 0) return;
    // Asking again for the button on show must not restart its fade. One that is fading out, state
    // 40 or later, does start over.
    if (st >= 1 && st <= 38 && p->btn.kind[side] == button) return;
    p->btn.kind[side] = button;
    if (button < 0 || button > kStick) return;
    if (button < 12) {
        // The low two bits choose the button and the rest its style: button 6 gives value 2 and
        // state 1 + 3 * 1 = 4, button 9 gives value 1 and state 7.
        p->btn.value[side] = button & 3;
        p->btnState[side] = 1 + 3 * (button >> 2);
    } else if (group != 1) {
        // Button 12 in group 1 starts nothing; the feed asks for it with pad 1's stick flag.
        Bind(kIcon, 1);
        p->btn.value[side] = 1;
        p->btnState[side] = 10;
    }
    p->btn.flip[side] = 0;
}

void HudPrompt_ClearButton(int side) {
    if (!SideOk(side)) return;
    HudPrompt *p = P();
    // States from 40 on are already fading, so repeated calls do not restart the fade.
    if (p->btnState[side] >= 1 && p->btnState[side] <= 38) p->btnState[side] = 40;
}

void HudPrompt_SetCommand(int side, int count, const s32 *icons, const s32 *modes, int nameIdx) {
    if (!SideOk(side) || count < 1 || !icons || !modes) return;
    HudPrompt *p = P();
    // The counterpart of the test in HudPrompt_SetButton: a button keeps the row away until its
    // fade is over and its state is back at 0. Both -1 and 0 count as idle.
    if (p->btnState[side] > 0) return;
    // Differs from the console, which writes past the row's four icons: a longer row shows its first four.
    if (count > kHudPromptRowMax) count = kHudPromptRowMax;
    // The same request may come again while the row is up. It must change nothing then, or the
    // icons' animations would start over each time.
    if (p->cmd.on[side] && p->row.count[side] == count && p->nameIdx[side] == nameIdx) {
        bool same = true;
        for (int i = 0; i < count; i++)
            same = same && p->row.icon[side][i].icon == icons[i] && p->row.icon[side][i].mode == modes[i];
        if (same) return;
    }
    if (nameIdx < 0) FadeNameOut(side);
    else p->nameIdx[side] = nameIdx;
    // Only a row that was off fades in. A row already on takes its new icons in place and goes on
    // in its present state.
    if (!p->cmd.on[side]) p->cmd.state[side] = 0;
    p->cmd.on[side] = 1;
    p->row.count[side] = count;
    for (int i = 0; i < kHudPromptRowMax; i++) {
        HudPromptIcon &icon = p->row.icon[side][i];
        ClearIcon(&icon);
        if (i >= count) continue;
        icon.icon = icons[i];
        icon.mode = modes[i];
        // Mode 2 icons below 16 replay at once after their last picture; the others rest until
        // their timer reaches 20.
        icon.restart = icons[i] < 16 && modes[i] == 2 ? 1 : 0;
    }
}

void HudPrompt_ClearCommand(int side) {
    if (!SideOk(side)) return;
    HudPrompt *p = P();
    if (!p->cmd.on[side]) return;
    p->cmd.on[side] = 0;
    if (Hud_Frozen()) {
        // Differs from the console, which stops the name's fade where it stands: the name stayed
        // drawn and the overlay kept seeing a prompt. The row and its name go at once.
        p->cmd.state[side] = 9;
        StopRamp(&p->nameFade[side]);
        p->nameIdx[side] = -1;
    } else {
        // State 3 starts the row's fade at the next update, while the name fades on its own ramp.
        p->cmd.state[side] = 3;
        FadeNameOut(side);
    }
}

void HudPrompt_AcceptCommand(int side) {
    if (!SideOk(side)) return;
    HudPrompt *p = P();
    if (!p->cmd.on[side]) return;
    // Turned off before the burst plays, so a HudPrompt_ClearCommand that follows returns early
    // and does not cut it short.
    p->cmd.on[side] = 0;
    p->cmd.state[side] = 5;
    FadeNameOut(side);
}

void HudPrompt_ShowCue() {
    HudPrompt *p = P();
    // States 0 to 2 are a cue that is appearing or up and are left alone. From 3 on it is leaving
    // or gone, so it starts again.
    if (p && (p->cueState < 0 || p->cueState > 2)) p->cueState = 0;
}

void HudPrompt_HideCue() {
    HudPrompt *p = P();
    // A cue already fading or gone is left as it is, so repeated calls do not restart the fade.
    if (!p || p->cueState < 0 || p->cueState > 2) return;
    Ramp_Start(&p->cueRamp, kFade, kOne, kZero);
    p->cueState = 3;
}

void HudPrompt_SetCueDim(int canAct) {
    if (P()) P()->cueDim = canAct ? 0 : 1;
}

int Port_HudPromptVisible(int side) {
    if (!SideOk(side)) return 0;
    const HudPrompt *p = P();
    // cmd.on drops as soon as a row is cleared or accepted, so the two ramps keep the side counted
    // as visible while the row and its name fade.
    return p->btnState[side] > 0 || p->cmd.on[side] || p->cmdRamp[side].value > kZero ||
           p->nameFade[side].value > kZero;
}

// ---- icons ----

void HudPrompt_ClearIconMark(int tex) {
    if (P()) HudRes_ClearMark(IconRes(), tex);
}
void HudPrompt_ClearIconMarks() {
    if (P()) HudRes_ClearMarks(IconRes());
}

// Chooses the picture to show, then cuts it from the icon's sheet. The timer is only read and
// reset here; the updates advance it, which is why a frozen battle holds the animation.
void HudPrompt_ApplyIconDef(HudSprite *spr, const HudPromptIconDef *def, HudPromptIcon *icon) {
    const int frames = def->frames, pressed = def->pressed < frames ? def->pressed : frames;
    // The sequence starts at lo and ends before hi. By default it covers all the frames, and a
    // time of 0 ends it sooner.
    int lo = 0, hi = frames + 1;
    switch (icon->mode) {
    // Modes 0 and 1 split the sequence at the pressed picture: the first plays what comes before
    // it, the second starts on it.
    case 0: hi = pressed; break;
    case 1: lo = pressed; break;
    // With hi at 0 no second picture can follow, so a sequence begun at 0 rests there.
    case 3: hi = 0; break;
    // Equal ends lift the frame to the pressed picture and leave it resting there.
    case 4: lo = hi = pressed; break;
    default: break;
    }
    // -1 means resting: the last picture stays until the restart flag or a timer of 20 begins the
    // sequence again at lo.
    if (icon->frame == -1) {
        if (icon->restart || icon->timer >= 20) {
            icon->frame = lo;
            icon->timer = 0;
        }
    } else if (icon->frame < lo) {
        icon->frame = lo;
        icon->timer = 0;
    }
    int shown = icon->last;
    const int f = icon->frame;
    if (f > 5) {
        // Differs from the console, which reads past the six frame times: the animation ends here.
        icon->last = shown = f;
        icon->frame = -1;
        icon->timer = 0;
    } else if (f >= 0) {
        shown = f;
        // With times 10, 5, 0 in mode 2 and two frames, picture 0 shows until the timer reaches 10
        // and picture 1 for 5 more. The 0 then ends the run, which rests on picture 1.
        if (icon->timer >= def->time[f]) {
            icon->last = f;
            icon->frame = f + 1;
            icon->timer = 0;
            // The limit on f is tested first, so the time after the sixth is never read.
            if (f > 4 || f + 1 >= hi || def->time[f + 1] == 0) icon->frame = -1;
            else shown = f + 1;
        }
    }
    // One texel more than the width is taken, but never past the cell, which would show the
    // neighbouring picture.
    const int cell = def->cell, w = def->width + 1 < cell ? def->width + 1 : cell;
    // The sheet has two columns: with a cell of 32, picture 3 starts at x 32, y 32.
    const int x0 = (shown & 1) ? cell : 0, y0 = (shown >> 1) * cell;
    HudSprite_SetTex(spr, def->tex, 0);
    HudSprite_SetRect(spr, x0, x0 + w, y0, y0 + cell);
    HudSprite_SetUv(spr, x0, x0 + w, y0, y0 + cell);
    HudSprite_Center(spr);
}

void HudPrompt_ApplyIcon(HudSprite *spr, HudPromptIcon *icon) {
    HudPromptIconDef d;
    const HudPromptIconDef *def = IconDef(icon->icon, &d);
    // An icon without a definition shows nothing.
    if (!def) {
        HudSprite_Show(spr, 0);
        return;
    }
    HudPrompt_ApplyIconDef(spr, def, icon);
}

// ---- updates ----

void HudPrompt_UpdateRoot(HudNode *node) {
    HudPrompt *p = P();
    if (!p) return;
    // The root is updated for either side, while the slide is common to both. Stepping it for side
    // 0 alone keeps it from running at double speed.
    if (!Hud_Frozen() && p->side == 0) Ramp_Step(&p->slide);
    // Halfway out, at 0.5, the offset is -128, 112.
    HudNode_SetPos(node, (kSlideOffX * p->slide.value).toInt(), (kSlideOffY * p->slide.value).toInt());
}

void HudPrompt_UpdateButton(HudNode *node) {
    HudPrompt *p = P();
    if (!p) return;
    const int s = p->side;
    Ramp *ramp = &p->btnRamp[s], *blink = &p->btnBlink[s];
    int &state = p->btnState[s];
    HudPromptIcon &icon = p->btn.icon[s];

    Bind(kFrame, 0);
    Bind(kGlow, 7);
    HudSprite_Move(S(kGlow), 0, -24);
    HudNode_Show(node, 1);
    Show({kFrame, kIcon, kGlow}, 1);
    Show({kIcon2}, 0);

    f32 alpha = kOne;
    // Styles: 1 to 3 animate the icon without a glow, 4 to 6 hold it with a steady glow, 7 to 9
    // blink, 10 to 27 turn the stick, and 40 to 42 fade out.
    switch (state) {
    case 1:
        StartButton(s, true);
        PickIcon(s);
        icon.timer = 0;
        icon.restart = 1;
        icon.mode = 2;
        state = 2;
        [[fallthrough]];
    case 2:
        PickIcon(s);
        // Hidden again on each update, because the setup above shows the glow for all states.
        Show({kGlow}, 0);
        if (Step(ramp)) state = 3;
        alpha = ramp->value;
        break;
    case 3:
        PickIcon(s);
        Show({kGlow}, 0);
        // The only button state that advances the icon's timer, so only this style plays its
        // animation.
        if (!Hud_Frozen()) icon.timer++;
        break;
    case 4:
    case 7:
        StartButton(s, true);
        PickIcon(s);
        icon.timer = 0;
        // Must be read before state moves on: 4 begins on picture 1, 7 on picture 0.
        icon.frame = state == 4 ? 1 : 0;
        icon.restart = 1;
        state++;
        [[fallthrough]];
    case 5:
    case 8:
        PickIcon(s);
        if (Step(ramp)) state++;
        alpha = ramp->value;
        break;
    // The blink is not stepped here and stays at the 1 it was started with, so the glow keeps its
    // full strength.
    case 6: PickIcon(s); break;
    case 9: {
        PickIcon(s);
        if (Step(blink)) Ramp_Start(blink, kBlink, kOne, kZero);
        const f32 b = BlinkCurve(blink->value);
        icon.frame = b > kPressedFrom ? 1 : 0;
        // The curve is clamped so that the glow stays within its 16 steps: at 0.5 it sits 8 lower
        // than at its top.
        HudSprite_Move(S(kGlow), 0, ((kOne - Clamp01(b)) * kGlowDrop).toInt());
        break;
    }
    case 10:
        Show({kGlow}, 0);
        StartButton(s, false);
        ShowStickPicture(s);
        state = 11;
        alpha = ramp->value;
        break;
    case 11:
        Show({kGlow}, 0);
        if (Step(ramp)) {
            p->btn.value[s]++;
            ShowStickPicture(s);
            state = 12;
        }
        alpha = ramp->value;
        break;
    case 12:
    case 14:
    case 16:
    case 18:
    case 20:
    case 22:
    case 24:
    case 26:
        // Even states start the wait and odd ones sit it out, one pair for each picture.
        Ramp_Start(ramp, kStickStep, kZero, kOne);
        state++;
        [[fallthrough]];
    case 13:
    case 15:
    case 17:
    case 19:
    case 21:
    case 23:
    case 25:
    case 27:
        // Up four pictures, then down four with the picture mirrored.
        Show({kGlow}, 0);
        if (Step(ramp)) {
            // The value enters state 12 at 2, climbs to 6 by state 20 and is back at 2 at state
            // 28, where the loop closes without a jump.
            p->btn.value[s] += state < 20 ? 1 : -1;
            ShowStickPicture(s);
            state++;
            if (state == 20) p->btn.flip[s] = 1;
            if (state == 28) {
                state = 12;
                p->btn.flip[s] = 0;
            }
        }
        break;
    case 40:
        Ramp_Start(ramp, kFade, kOne, kZero);
        state = 41;
        [[fallthrough]];
    case 41:
        Show({kGlow}, 0);
        if (Step(ramp)) state = 42;
        alpha = ramp->value;
        break;
    // Reached when idle and after a fade has ended in state 42. State 0 lets a command row start
    // again.
    default:
        HudNode_Show(node, 0);
        Show({kFrame, kIcon, kIcon2, kGlow}, 0);
        p->btn.kind[s] = kIdleKind;
        state = 0;
        break;
    }

    const bool stick = p->btn.kind[s] == kStick;
    if (stick && p->btnGroup[s] == 1) {
        // Two pictures side by side, one in each byte of the value.
        const int d = s == Port_HudSwap() ? -14 : 14;
        Bind(kIcon, p->btn.value[s] >> 8);
        HudSprite_Move(S(kIcon), d, 0);
        Bind(kIcon2, p->btn.value[s] & 0xFF);
        HudSprite_Move(S(kIcon2), d > 0 ? -12 : 12, 0);
        HudSprite_Show(S(kIcon2), 1);
    } else if (stick) {
        ShowStickPicture(s);
    } else {
        HudPromptIconDef d;
        const HudPromptIconDef *def = FontDef(icon.icon, &d);
        if (def) HudPrompt_ApplyIconDef(S(kIcon), def, &icon);
        else HudSprite_Show(S(kIcon), 0);
    }

    PingPong(&p->btnPulse[s]);
    const f32 pulse = p->btnPulse[s].value * kPulseGain + kPulseBase;
    // The stick's frame is larger by another 1.2, giving about 1.44 to 1.92.
    const f32 frameScale = stick ? pulse * kPulseBase : pulse;
    HudSprite_Scale(S(kFrame), frameScale, frameScale);
    const f32 iconScale = stick ? kOne : kIconScale;
    HudSprite_Scale(S(kIcon), iconScale, iconScale);

    const int a = Alpha(alpha);
    for (int i : {kFrame, kIcon, kIcon2}) SetAlpha(S(i), a);
    const f32 b = BlinkCurve(blink->value);
    // Curve values of 1 or more leave the fade's own alpha. The result is then squared, with
    // negatives giving 0: a curve of 0.5 at full alpha yields a quarter of the colour.
    const f32 w = b < kOne ? alpha * b : alpha;
    SetAlpha(S(kGlow), (w * (w > kZero ? w : kZero) * kColourFull).toInt());
    // Side, swap and flip each reverse the picture, so two of them cancel out.
    const int mirror = (s ^ Port_HudSwap() ^ p->btn.flip[s]) & 1;
    HudSprite_SetMirror(S(kIcon), mirror);
    HudSprite_SetMirror(S(kIcon2), mirror);
    HudSprite_Move(S(kFrame), 1, -2);
}

void HudPrompt_UpdateCue(HudNode *) {
    HudPrompt *p = P();
    // There is one cue for both sides, so its ramps may only be stepped in side 0's pass.
    if (!p || p->side != 0) return;
    const int status = gPad[0].status;
    // A status outside 0 to 3 falls back on the last one kept, so the picture does not vanish with
    // it.
    const int t = status >= 0 && status <= 3 ? status : gPad[0].lastStatus;
    HudSprite *icon = S(kCueIcon);
    // A pad type outside the table has no picture.
    if (t >= 0 && t < kHudPromptCueDefs) {
        const HudPromptIconDef &d = gHudPromptCueDefs[t];
        const int w = d.width + 1 < d.cell ? d.width + 1 : d.cell;
        HudSprite_SetTex(icon, d.tex, 0);
        HudSprite_SetRect(icon, 0, w, 0, d.cell);
        HudSprite_SetUv(icon, 0, w, 0, d.cell);
        HudSprite_Center(icon);
        HudSprite_Show(icon, 1);
    } else {
        HudSprite_Show(icon, 0);
    }
    Bind(kCueFrame, 8);
    HudSprite_Show(S(kCueFrame), 1);

    f32 alpha = kOne;
    switch (p->cueState) {
    case 0:
        Ramp_Start(&p->cueRamp, kFade, kZero, kOne);
        Ramp_Start(&p->cuePulse, kPulse, kOne, kZero);
        p->cueState = 1;
        alpha = p->cueRamp.value;
        break;
    case 1:
        if (Step(&p->cueRamp)) p->cueState = 2;
        alpha = p->cueRamp.value;
        break;
    case 2: break;
    case 3:
        // Stepped directly, not through Step, so a hidden cue finishes its fade even while the
        // battle is frozen.
        if (Ramp_Step(&p->cueRamp)) p->cueState = 4;
        alpha = p->cueRamp.value;
        break;
    default:
        Show({kCueFrame, kCueIcon}, 0);
        p->cueState = 4;
        break;
    }
    PingPong(&p->cuePulse);
    // A dimmed cue stops pulsing and stays at 1.2, with half the alpha below.
    const f32 scale = p->cueDim ? kPulseBase : (p->cuePulse.value * kPulseGain + kPulseBase) * kPulseBase;
    HudSprite_Scale(S(kCueFrame), scale, scale);
    HudSprite_Scale(icon, kPulseBase, kPulseBase);
    HudSprite_Move(icon, 2, 0);
    int a = Alpha(alpha);
    if (p->cueDim) a /= 2;
    SetAlpha(S(kCueFrame), a);
    SetAlpha(icon, a);
    HudSprite_Move(S(kCueFrame), 1, -2);
}

void HudPrompt_UpdateCommand(HudNode *node) {
    HudPrompt *p = P();
    if (!p) return;
    const int s = p->side;
    const int n = p->row.count[s];
    HudPromptIcon *icons = p->row.icon[s];
    Ramp *ramp = &p->cmdRamp[s], *blink = &p->cmdBlink[s];
    int &state = p->cmd.state[s];
    const bool frozen = Hud_Frozen();

    // Icons 0 to 15 in modes 0 and 1 carry a glow and take no timer steps; state 2 below runs the
    // timers of the others.
    const auto glowed = [](const HudPromptIcon &i) { return i.icon >= 0 && i.icon <= 15 && (i.mode == 0 || i.mode == 1); };
    const auto showSlots = [&] {
        for (int i = 0; i < kHudPromptRowMax; i++) {
            Bind(kRowGlow + i, 7);
            HudSprite_Move(S(kRowGlow + i), 0, -22);
            if (i < n) {
                HudSprite_Show(S(kRowIcon + i), 1);
                HudSprite_Show(S(kRowGlow + i), glowed(icons[i]));
            } else {
                Show({kRowIcon + i, kRowGlow + i, kGhostIcon + i, kGhostGlow + i}, 0);
            }
        }
    };
    // Shows the used slots first, so that the idle branch below can hide them again.
    showSlots();

    switch (state) {
    case 0:
        for (int i = 0; i < kHudPromptRowMax; i++) icons[i].frame = icons[i].timer = 0;
        showSlots();
        Ramp_Start(ramp, kPulse, kZero, kOne);
        Ramp_Start(&p->nameFade[s], kPulse, kZero, kOne);
        Ramp_Start(blink, kBlink, kOne, kZero);
        state = 1;
        [[fallthrough]];
    case 1:
        if (Step(ramp)) state = 2;
        break;
    case 2:
        if (Step(blink)) Ramp_Start(blink, kBlink, kOne, kZero);
        for (int i = 0; !frozen && i < n; i++)
            if (icons[i].icon > 15 || icons[i].mode > 1) icons[i].timer++;
        break;
    case 3:
        Ramp_Start(ramp, kNameFade, kOne, kZero);
        state = 4;
        [[fallthrough]];
    case 4:
    case 7:
        if (Step(ramp)) state = 9;
        break;
    case 5:
        // The blink ramp is reused as the burst's clock and drives the ghosts' size and alpha
        // below.
        Ramp_Start(blink, kBurst, kOne, kZero);
        state = 6;
        [[fallthrough]];
    case 6:
        if (Step(blink)) {
            // The row itself fades only after the ghosts have finished.
            Ramp_Start(ramp, kHalf, kOne, kZero);
            state = 7;
        }
        break;
    case 9:
        // Gone without a fade after a frozen clear: the row no longer counts as fading.
        StopRamp(ramp);
        state = -1;
        [[fallthrough]];
    default:
        for (int i = 0; i < kHudPromptRowMax; i++) {
            if (i < n) HudSprite_Show(S(kRowIcon + i), 0);
            HudSprite_Show(S(kRowGlow + i), 0);
        }
        break;
    }

    const f32 b = Clamp01(BlinkCurve(blink->value));
    for (int i = 0; i < n; i++) {
        if (icons[i].icon < 0 || icons[i].icon > 15) continue;
        HudSprite *glow = S(kRowGlow + i);
        if (icons[i].mode == 0) {
            // The blink chooses the picture directly, replacing whatever the animation had
            // reached.
            icons[i].frame = b > kPressedFrom ? 1 : 0;
            HudSprite_Move(glow, 0, ((kOne - b) * kGlowDrop).toInt());
            SetAlpha(glow, (b * ramp->value * kColourFull).toInt());
        } else if (icons[i].mode == 1) {
            SetAlpha(glow, (ramp->value * kColourFull).toInt());
        }
    }

    // Outside the switch, so a name goes on fading after its row is idle. It also moves a fade
    // begun in state 0 off zero in the same update; HudPrompt_DrawNames drops names at zero.
    if (!frozen) Ramp_Step(&p->nameFade[s]);

    const bool burst = state == 5 || state == 6;
    // The ghost starts at scale 1, is at 1.75 when the blink is at 0.5 and ends at 2.5.
    const f32 ghostScale = (kOne - blink->value) * kGhostGrow + kOne;
    // Gathers the row's width. For the right edge, a row 100 wide with the node at 60 shifts by
    // 512 - 100 - 120 = 292 and so ends at 452, which is 60 short of 512.
    int x = 0;
    for (int k = 0; k < n; k++) {
        HudPromptIconDef d;
        const HudPromptIconDef *def = IconDef(icons[k].icon, &d);
        HudSprite *icon = S(kRowIcon + k);
        if (def) HudPrompt_ApplyIconDef(icon, def, &icons[k]);
        else HudSprite_Show(icon, 0);
        SetAlpha(icon, Alpha(ramp->value));
        for (int j = 0; j < 2; j++) {
            HudSprite *ghost = S((j ? kGhostGlow : kGhostIcon) + k);
            if (!burst) {
                HudSprite_Show(ghost, 0);
                continue;
            }
            *ghost = *S((j ? kRowGlow : kRowIcon) + k);
            // The ghost was copied after the icon's picture was set and before the shift below,
            // which then moves both alike.
            HudSprite_Scale(ghost, ghostScale, ghostScale);
            SetAlpha(ghost, Alpha(blink->value));
        }
        for (int base : {kRowIcon, kRowGlow, kGhostIcon, kGhostGlow}) HudSprite_Move(S(base + k), x, 0);
        // An icon without a definition takes no room in the row.
        if (def) x += def->width;
    }
    // The other side's row is laid out from the right edge.
    if (s != Port_HudSwap())
        for (int k = 0; k < n; k++)
            for (int base : {kRowIcon, kRowGlow, kGhostIcon, kGhostGlow})
                HudSprite_Move(S(base + k), 512 - x - 2 * node->x, 0);

    // A first icon in mode 3 leaves the name where it was last placed.
    if (n > 0 && icons[0].mode != 3) {
        const HudSprite *first = S(kRowIcon);
        // The name hangs on the outer edge of the first icon: its right edge on the side laid out
        // from the right, its left edge otherwise. The node's position is added because names are
        // drawn outside the node.
        p->namePos[s].x = (s != Port_HudSwap() ? first->pos.x1 : first->pos.x0) + node->x;
        p->namePos[s].y = first->pos.y0 - 32 + node->y;
    }
}

// ---- drawing ----

void HudPrompt_DrawButton(HudNode *) {
    HudPrompt *p = P();
    if (!p) return;
    HudPrompt_ClearIconMarks();
    HudSprite_Draw(S(kFrame), Res(), 0);
    // Stick pictures come from the prompts' own textures, the other icons from the text engine's,
    // drawn at their separate place in GS memory.
    if (p->btn.kind[p->side] == kStick) HudSprite_Draw(S(kIcon), Res(), 0);
    else HudSprite_DrawAt(S(kIcon), IconRes(), 0, kIconTbp, kIconCbp);
    HudSprite_Draw(S(kIcon2), Res(), 0);
    HudSprite_Draw(S(kGlow), Res(), 0);
}

void HudPrompt_DrawCue(HudNode *) {
    HudPrompt *p = P();
    if (!p || p->side != 0) return;
    HudPrompt_ClearIconMarks();
    HudSprite_Draw(S(kCueFrame), Res(), 0);
    HudSprite_DrawAt(S(kCueIcon), IconRes(), 0, kIconTbp, kIconCbp);
}

void HudPrompt_DrawCommand(HudNode *) {
    if (!P()) return;
    // All four slots are passed on whatever the count, because HudPrompt_UpdateCommand has hidden
    // the unused ones.
    for (int k = 0; k < kHudPromptRowMax; k++) {
        for (int icon : {kRowIcon + k, kGhostIcon + k}) {
            HudPrompt_ClearIconMark(S(icon)->tex);
            HudSprite_DrawAt(S(icon), IconRes(), 0, kIconTbp, kIconCbp);
            // The same distance of 4 leads from row icon to row glow and from ghost icon to ghost
            // glow: 6 to 10, 14 to 18.
            HudSprite_Draw(S(icon + (kRowGlow - kRowIcon)), Res(), 0);
        }
    }
}

void HudPrompt_DrawNames() {
    HudPrompt *p = P();
    if (!p) return;
    const int swap = Port_HudSwap();
    Port_GsMarker(120);
    for (int s = 0; s < 2; s++) {
        // Completes what FadeNameOut put off. A name set by HudPrompt_SetCommand has to pass
        // HudPrompt_UpdateCommand first, which starts its fade; with the fade still at 0 it would
        // be dropped here.
        if (!(p->nameFade[s].value > kZero)) {
            p->nameIdx[s] = -1;
            continue;
        }
        if (p->nameIdx[s] < 0) continue;
        // Gives 16 when the side equals the swap and 17 otherwise, the same choice as in
        // HudPrompt_SelectSide.
        Port_GsMarker(16 + ((swap ^ s) & 1));
        BtlMenu_SetScript2(BtlCtrl_GetObj(s));
        Port_GsMarker(static_cast<int>(kGsMarkerHudPlace) + 6 + s);
        BtlText_DrawEntryName(p->namePos[s].x, p->namePos[s].y, p->nameIdx[s], (swap ^ s) & 1, p->nameFade[s].value);
        Port_GsMarker(kGsMarkerHudPlace);
    }
    Port_GsMarker(121);
}
