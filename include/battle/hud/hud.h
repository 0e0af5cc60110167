// The battle HUD and in-battle menus as the battle flow sees them, and the HUD root: one record
// that owns the seven elements (gauges, clock, team panel, notices, combo counters, prompts,
// caption), each a small tree of nodes carrying sprites (battle/hud/hud_sprite.h).
#pragma once
#include "battle/hud/hud_sprite.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "sys/ramp.h"

// A node of an element's tree. The callbacks are ids of the HUD's one callback registry
// (HudCallback): game records hold no host function pointers.
struct HudNode {
    u32 flags;  // bit 0 hidden (the subtree is skipped), bit 1 mirrored (the subtree draws mirrored)
    f32 rot;    // about the screen z axis
    u32 unk8[2];
    s32 x, y;        // relative to the parent
    s32 ofsX, ofsY;  // shakes and slides, on top of x, y
    u32 spriteCount;
    GAddr sprites;  // HudSprite addresses
    u32 childCount;
    GAddr children;  // HudNode addresses
    u32 update;      // HudCallback ids, 0 for none
    u32 draw;
};
static_assert(sizeof(HudNode) == 56);

enum : u32 { kHudNodeHidden = 1, kHudNodeMirror = 2 };

// The callback registry. Ids are stable: elements store them in their nodes.
enum HudCallback : u32 {
    kHudCbNone = 0,
    kHudCbGaugeUpdateRoot,
    kHudCbGaugeUpdatePanel,
    kHudCbGaugeUpdateHpTrail,
    kHudCbGaugeUpdateKi,
    kHudCbGaugeUpdateKiLamps,
    kHudCbGaugeUpdateMaxPower,
    kHudCbGaugeUpdateMaxPowerLamps,
    kHudCbGaugeUpdateBlast,
    kHudCbGaugeUpdateStatIcons,
    kHudCbGaugeUpdateAura,
    kHudCbGaugeDrawSprites,
    kHudCbGaugeDrawHp,
    kHudCbGaugeDrawHpBarCount,
    kHudCbGaugeDrawBlast,
    kHudCbGaugeDrawAura,
    kHudCbGaugeDrawFace,
    kHudCbTimerUpdateRoot,
    kHudCbTimerUpdateDigits,
    kHudCbTimerDraw,
    kHudCbComboUpdateRoot,
    kHudCbComboUpdateMessage,
    kHudCbComboUpdateText,
    kHudCbComboStoreTextPos,
    kHudCbComboUpdateDamage,
    kHudCbComboUpdateHits,
    kHudCbComboDrawSprites,
    kHudCbTeamUpdateRoot,
    kHudCbTeamDrawSprites,
    kHudCbTeamUpdateFaceA,
    kHudCbTeamUpdateFaceB,
    kHudCbTeamDrawFaceA,
    kHudCbTeamDrawFaceB,
    kHudCbTeamUpdateHpA,
    kHudCbTeamUpdateHpB,
    kHudCbTeamDrawHpA,
    kHudCbTeamDrawHpB,
    kHudCbTeamUpdateGauge,
    kHudCbTeamDrawGauge,
    kHudCbCaptionUpdate,
    kHudCbCaptionDraw,
    kHudCbNoticeUpdateReady,
    kHudCbNoticeUpdateFight,
    kHudCbNoticeUpdateKo,
    kHudCbNoticeUpdateBandA,
    kHudCbNoticeUpdateBandB,
    kHudCbNoticeUpdateSpinA,
    kHudCbNoticeUpdateSpinB,
    kHudCbNoticeUpdateTrail,
    kHudCbNoticeUpdateBanner,
    kHudCbNoticeDrawReady,
    kHudCbNoticeDrawFight,
    kHudCbNoticeDrawKo,
    kHudCbNoticeDrawBandA,
    kHudCbNoticeDrawBandB,
    kHudCbNoticeDrawSpin,
    kHudCbNoticeDrawTrail,
    kHudCbNoticeDrawBanner,
    kHudCbNoticeDrawNode,
    kHudCbPromptUpdateRoot,
    kHudCbPromptUpdateButton,
    kHudCbPromptDrawButton,
    kHudCbPromptUpdateCue,
    kHudCbPromptDrawCue,
    kHudCbPromptUpdateCommand,
    kHudCbPromptDrawCommand,
    // In-battle menu callbacks (BtlMenuItem::func): no node calls them.
    kHudCbMenuConfirm,
    kHudCbMenuSkillList,
    kHudCbMenuCpuLevel,
    kHudCbMenuHudToggle,
    kHudCbMenuTraining,
    kHudCbCount,
};

// The root record (game heap), fields in the console's order.
struct Hud {
    GAddr gauge, timer, team, notice, combo, prompt, caption;  // root nodes, 0 when left out
    GAddr res[5];  // [0] gauges, clock, team; [1] notices; [2] combo; [3] prompts; [4] caption
    u32 show;      // bit 0 gauges and team, 1 clock, 2 notices, 3 combo, 4 prompts
    s32 replayMode;
};
static_assert(sizeof(Hud) == 56);

// 0 before Hud_Init and when the HUD file was refused.
extern GAddr gHud;

// Checks the HUD resource file of `size` bytes at `file` (offsets, entry tables and blocks inside
// it): 1 when it may be bound. The "qor:" line names the fault in `why` (may be null).
int Hud_CheckFile(GAddr file, u32 size, const char **why);

void Hud_Draw();
void Hud_ShowAll(int on);
void Hud_ShowGauges(int on);
void Hud_ShowTimer(int on);
void Hud_ShowCombo(int on);
void Hud_ShowPrompt(int on);
void Hud_ShowNotice(int on);
void Hud_ClearTexMarks();

void HudNode_Update(HudNode *node);
void HudNode_Draw(HudNode *node, int mirror);
void HudNode_Show(HudNode *node, int show);
void HudNode_SetPos(HudNode *node, int x, int y);
void HudNode_SetOfs(HudNode *node, int x, int y);
void HudNode_SetRot(HudNode *node, f32 rot);
void HudNode_SetUnk8(HudNode *node, u32 a, u32 b);
HudSprite *HudNode_Sprite(const HudNode *node, u32 i);
HudNode *HudNode_Child(const HudNode *node, u32 i);

// Element building. A zeroed block of the game heap (alignment 32, pool 2), or 0.
GAddr Hud_Alloc(u32 bytes);
// Fills `node` and allocates its sprite and child address arrays from index lists into the
// element's sprite and node arrays; 0 when an allocation failed (the caller then drops the element).
int HudNode_Build(HudNode *node, int x, int y, HudSprite *sprites, const u8 *spr, int ns, HudNode *nodes,
                  const u8 *child, int nc, u32 update, u32 draw);
// Frees a node array's sprite and child arrays, then the listed blocks (0 skipped).
void HudNode_FreeAll(HudNode *nodes, int n);

// Frozen battle (work flag bit 8): no HUD animation advances.
int Hud_Frozen();
// Preview capture (both render-test switches on): fixed status icons and combos.
int Hud_Preview();

// Slide the gauges, team panel, clock and prompts out of or into the screen over `seconds`.
void Hud_SlideOut(f32 seconds);
void Hud_SlideIn(f32 seconds);
// The replay HUD mode (0..2); mode 1 shows the replay mark while a replay plays.
void Hud_SetReplayMode(int mode);
// Non-zero while an in-battle menu is open.
int BtlMenu_IsActive();

// ---- the HUD's steps in the battle lifecycle ----
void Hud_Init();
void Hud_Reset();
void Hud_PreUpdate();
void Hud_Term();
void PauseMenu_Init();
void PauseMenu_Reset();
void PauseMenu_Term();
void BtlPause_Init(int views);
void BtlPause_Reset();
void BtlPause_Term();
void Training_Restart();
void Training_Tick();
// The training mode's actor under the menu's control (1: the second fighter follows pad 0), or -1
// outside training; the filter may rewrite a fighter's input record (buttons and stick bytes).
int Training_ControlledActor();
void Training_FilterInput(int player, u32 *buttons, u8 stick[2]);
// The pad (0 or 1) that opened the pause menu, or -1.
int BtlPause_GetMenuPad();
// The HUD and in-battle menus of the frame.
void BtlGame_Draw();
void BtlMenu_PortDrawMenu(GAddr menu);

// 1 while the fight runs (the clock counts).
int BtlGame_IsFighting();

// The prompt cue that announces a pending scripted event; dimmed while the player cannot act.
void HudPrompt_ShowCue();
void HudPrompt_HideCue();
void HudPrompt_SetCueDim(int canAct);

// The in-battle menu's record as the text lists see it (battle/flow/btl_script.h), null without a menu,
// and its sprite and scissor writers.
struct BtlTextWork;
BtlTextWork *BtlMenu_GetWork();
void BtlText_PutSprite(GAddr pkt, int x0, int y0, int x1, int y1, int u, int v, int tw, int th, u32 colour,
                       int part);
void BtlText_PutScissor(GAddr pkt, int x0, int y0, int x1, int y1);

// ---- team panel and caption ----

// Health and maximum health of each side's switch target.
struct HudTeamHp {
    s32 cur[2];
    s32 max[2];
};

// The team panel under each side's gauge: the member a switch would bring in (face, short health
// bar), the side's switch gauge with its full label, and the more-members marker. Per-side arrays
// are indexed by HUD side.
struct HudTeam {
    GAddr res;      // texture resource 0 (shared with the gauges and clock)
    GAddr sprites;  // 12 HudSprite
    GAddr nodes;    // 9 HudNode
    s32 side;       // the side being updated and drawn
    HudTeamHp hp;
    s32 gauge[2];    // switch gauge, 0..100000
    s32 reserve[2];  // members waiting: living members minus one
    GAddr faceRes[2];  // face texture resource drawn last (0 none)
    Ramp flash[2];     // pulse of the gauge-full label
    s32 shown[2];
    Ramp slide[2];     // slide of the panel while the side's fighter switches
    s32 switching[2];
    Ramp flipA[2];  // incoming face
    Ramp flipB[2];  // outgoing face
    s32 flipDone[2];
    s32 target[2];  // member index of the switch target, -1 none
    s32 prevTarget[2];
    HudTeamHp prevHp;
    Ramp hide;  // slide of the whole element
};

// The caption: a fixed title and a pulsing line, drawn in battle mode 7 and replay mode 0.
struct HudCaption {
    GAddr res;      // texture resource 4
    GAddr sprites;  // 3 HudSprite (the first unused)
    GAddr nodes;    // 2 HudNode
    Ramp pulse;
};

// 0 when the element is left out.
extern GAddr gHudTeam;
extern GAddr gHudCaption;

void HudTeam_ClearFaceTexMark(int side);
void HudCaption_Reset();
void HudTeam_UpdateRoot(HudNode *node);
void HudTeam_DrawSprites(HudNode *node);
void HudTeam_UpdateFaceA(HudNode *node);
void HudTeam_UpdateFaceB(HudNode *node);
void HudTeam_DrawFaceA(HudNode *node);
void HudTeam_DrawFaceB(HudNode *node);
void HudTeam_UpdateHpA(HudNode *node);
void HudTeam_UpdateHpB(HudNode *node);
void HudTeam_DrawHpA(HudNode *node);
void HudTeam_DrawHpB(HudNode *node);
void HudTeam_UpdateGauge(HudNode *node);
void HudTeam_DrawGauge(HudNode *node);
void HudCaption_Update(HudNode *node);
void HudCaption_Draw(HudNode *node);

// ---- notices ----

// The big animated words of a battle (ready, fight, finishing calls, win-talk, the mid-battle
// call) and the replay mark. One notice plays at a time.
struct HudENotice {
    GAddr res;
    GAddr spr;   // 16 HudSprite: word, echoes 1..12, streak, band, replay mark
    GAddr node;  // 4 HudNode: root, notice, band rotation (outside the tree), replay mark
    s32 state;   // step of the running notice, -1 none
    s32 unk10;   // streak frame 0..2
    Ramp rampA, rampB;
    f32 trail[12];  // earlier ramp values for the echoes, newest first
};

extern GAddr gHudNotice;

int HudNotice_GetVoiceBase();
// The id last passed to HudNotice_Show since HudNotice_Term, -1 none; kept without a HUD too.
int HudNotice_LastShown();
void HudNotice_UpdateReady(HudNode *node);
void HudNotice_UpdateFight(HudNode *node);
void HudNotice_UpdateKo(HudNode *node);
void HudNotice_UpdateBandA(HudNode *node);
void HudNotice_UpdateBandB(HudNode *node);
void HudNotice_UpdateSpinA(HudNode *node);
void HudNotice_UpdateSpinB(HudNode *node);
void HudNotice_UpdateTrail(HudNode *node);
void HudNotice_UpdateBanner(HudNode *node);
void HudNotice_DrawReady(HudNode *node);
void HudNotice_DrawFight(HudNode *node);
void HudNotice_DrawKo(HudNode *node);
void HudNotice_DrawBandA(HudNode *node);
void HudNotice_DrawBandB(HudNode *node);
void HudNotice_DrawSpin(HudNode *node);
void HudNotice_DrawTrail(HudNode *node);
void HudNotice_DrawBanner(HudNode *node);
void HudNotice_DrawNode(HudNode *node);

// ---- prompts ----

// One animated button icon of the prompts.
struct HudPromptIcon {
    s32 icon;     // definition number: 0..32 the prompts' own table, above it the text engine's icons
    s32 frame;    // current animation frame, -1 after the animation ran out
    s32 timer;    // frames in the current animation frame
    s32 mode;     // 0 released frames, 1 pressed frames, 3 frame 0, 4 the first pressed frame, else all
    s32 last;     // last frame shown
    s32 restart;  // restart when run out
};

// An icon's pictures: square cells two to a row, frame f at column f & 1, row f >> 1.
struct HudPromptIconDef {
    u8 tex;      // texture entry of the icon resource
    u8 cell;     // cell edge in texels
    u8 width;    // picture width within the cell
    u8 pressed;  // first frame of the pressed picture
    u16 frames;
    s8 time[6];  // frames each animation frame lasts; 0 ends the animation
};
static_assert(sizeof(HudPromptIconDef) == 12);

struct HudPromptPos {
    s32 x, y;
};

constexpr int kHudPromptIconDefs = 33;
constexpr int kHudPromptCueDefs = 4;
constexpr int kHudPromptRowMax = 4;

// Start-up data (zeros until the start-up list fills them; tests set their own): the prompts' icon
// definitions 0..32 (the console keeps 16..32 in a second table right after the first) and the
// script cue's picture for each pad type 0..3.
extern HudPromptIconDef gHudPromptIconDefs[kHudPromptIconDefs];
extern HudPromptIconDef gHudPromptCueDefs[kHudPromptCueDefs];

// The button prompts of both sides (a button that fades in, pulses or shows its pressed picture,
// or a turning stick), the command rows with a technique's name, and the script cue. Per-side
// arrays are indexed by HUD side.
struct HudPrompt {
    GAddr res;       // prompt texture resource (HUD resource 3)
    GAddr iconRes;   // the text engine's button icons
    GAddr iconDefs;  // FontIconDef table of the text engine
    GAddr spr;       // 22 HudSprite: button frame, icon, second icon, glow; cue frame, icon; row icons
                     // 6..9, their glows 10..13, ghost icons 14..17 and ghost glows 18..21
    GAddr node;      // 27 HudNode, 23..26 used: root, button, cue, command row
    s32 side;        // the side being updated or drawn
    s32 btnState[2];  // -1 or 0 idle
    Ramp btnPulse[2];
    Ramp btnRamp[2];
    Ramp btnBlink[2];
    struct {
        s32 value[2];  // button 0..3, or the stick's prompt texture entry
        HudPromptIcon icon[2];
        s32 flip[2];  // mirror the icon
        s32 kind[2];  // requested button 0..12, 13 idle
    } btn;
    Ramp slide;
    struct {
        s32 on[2];     // a row is requested
        s32 state[2];  // -1 idle
    } cmd;
    Ramp cmdRamp[2];
    Ramp cmdBlink[2];
    Ramp nameFade[2];
    struct {
        s32 count[2];
        HudPromptIcon icon[2][kHudPromptRowMax];
    } row;
    HudPromptPos namePos[2];
    s32 nameIdx[2];  // technique name, -1 none
    s32 cueState;
    Ramp cueRamp;
    Ramp cuePulse;
    s32 cueDim;       // 1 while the player cannot act
    s32 btnGroup[2];  // icon group of the button prompt, 0..3
};

extern GAddr gHudPrompt;

void HudPrompt_ClearIconMark(int tex);
void HudPrompt_ClearIconMarks();
void HudPrompt_ApplyIconDef(HudSprite *spr, const HudPromptIconDef *def, HudPromptIcon *icon);
void HudPrompt_ApplyIcon(HudSprite *spr, HudPromptIcon *icon);
void HudPrompt_UpdateRoot(HudNode *node);
void HudPrompt_UpdateButton(HudNode *node);
void HudPrompt_DrawButton(HudNode *node);
void HudPrompt_UpdateCue(HudNode *node);
void HudPrompt_DrawCue(HudNode *node);
void HudPrompt_UpdateCommand(HudNode *node);
void HudPrompt_DrawCommand(HudNode *node);
